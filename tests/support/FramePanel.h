#pragma once
// The island's view in a window of the whole panel frame, as screenshots of the island's states
// want it: the island hangs at the top centre over a backdrop, wherever its content reaches. (The
// application's panel window covers only what is drawn.)
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>

class FramePanel : public QQuickWindow {
 public:
  void setContent(QQuickItem* item) {
    content_ = item;
    if (!item) return;
    item->setParentItem(contentItem());
    item->setSize(size());
  }
  void placePanel(const QRectF& frame, QSizeF, double) {
    setGeometry(frame.toAlignedRect());
    if (content_) content_->setSize(frame.size());
  }

 private:
  QPointer<QQuickItem> content_;
};
