#pragma once
#include "notch/ShellState.h"
#include "store/Model.h"

#include <QPointer>

// The shell's and the notch view's side of the central store: a ShellState kept in step with the
// store both ways, so the views bind to it and the store sees every open, close, size and flag.
class ModelNotch final : public ShellState {
  Q_OBJECT
 public:
  explicit ModelNotch(Model& model, QObject* parent = nullptr) : ShellState(parent), model_(&model) {
    ShellState::setExpanded(model.expanded());
    connect(&model, &Model::expandedChanged, this, [this] {
      if (model_ && model_->expanded() != ShellState::expanded()) ShellState::setExpanded(model_->expanded());
    });
    // Sizes measured by the view go to the store, which lays the panel out again.
    contentSizeChanged = [this] {
      if (!model_) return;
      model_->setOpenSize(openSize());
      model_->setClosedSize(closedSize());
      if (model_->contentSizeChanged) model_->contentSizeChanged();
    };
  }

  void setHasNotch(bool v) override {
    ShellState::setHasNotch(v);
    if (model_) model_->setHasNotch(v);
  }
  void setIsland(bool v) override {
    ShellState::setIsland(v);
    if (model_) model_->setIsland(v);
  }
  void setIslandTop(double v) override {
    ShellState::setIslandTop(v);
    if (model_) model_->setIslandTop(v);
  }
  void setNotch(QSizeF v) override {
    ShellState::setNotch(v);
    if (model_) model_->setNotch(v);
  }

  bool expanded() const override { return model_ ? model_->expanded() : ShellState::expanded(); }
  // The store's change handling runs; its notice brings the value back here.
  void setExpanded(bool v) override {
    if (model_)
      model_->setExpanded(v);
    else
      ShellState::setExpanded(v);
  }

  bool dragging() const override { return model_ && model_->dragging(); }
  void setDragging(bool v) override {
    if (model_) model_->setDragging(v);
  }
  bool presenting() const override { return model_ && model_->presenting(); }
  bool toastShowing() const override { return model_ && model_->toastShowing(); }
  void setToastHovered(bool v) override {
    ShellState::setToastHovered(v);
    if (model_) model_->setToastHovered(v);
  }

  Model* model() const { return model_; }

 private:
  QPointer<Model> model_;
};
