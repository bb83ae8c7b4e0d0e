#pragma once
#include "ui/settings/UpdateFooter.h"

#include <QPointer>

class Updater;

// The footer's view of the real updater: its published fields, the note in the interface language.
class UpdaterLink : public UpdaterPort {
  Q_OBJECT
 public:
  explicit UpdaterLink(Updater& updater, QObject* parent = nullptr);
  UpdaterFields fields() const override;
  void check(bool manual) override;
  void install() override;

 private:
  QPointer<Updater> updater_;
};
