#pragma once
#include "model/AgentAsk.h"
#include "model/SoundEvent.h"
#include "model/WatchItem.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <variant>

// Artwork drawn in place of a toast's icon.
struct ToastArt {
  struct Charge {
    int percent = 0;
    bool plugged = false;
    bool operator==(const Charge&) const = default;
  };
  struct Device {
    std::optional<QString> art;  // name of a device picture
    QString symbol;
    bool connected = false;
    bool operator==(const Device&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };

  std::variant<Charge, Device, Loading> value;

  static ToastArt charge(int percent, bool plugged) { return {Charge{percent, plugged}}; }
  static ToastArt device(std::optional<QString> art, QString symbol, bool connected) {
    return {Device{std::move(art), std::move(symbol), connected}};
  }
  static ToastArt loading() { return {Loading{}}; }

  bool operator==(const ToastArt&) const = default;
};

// What every producer hands to the store's announcement: titles are finished (translated) text.
struct Toast {
  QUuid id = QUuid::createUuid();  // also the identity of its system notification
  QString symbol;
  QColor tint;
  QString title;
  QString subtitle;
  std::optional<WatchItem> icon;  // the item whose own icon is drawn instead of `symbol`
  std::optional<SoundEvent> event;
  std::optional<QUrl> url;
  bool compact = false;  // shown 3 s in the compact layout
  std::optional<ToastArt> art;
  bool sticky = false;  // shown 30 s
  std::optional<QString> action;
  std::optional<QString> pane;  // settings pane opened by the toast
  std::optional<AgentAsk> ask;
  bool toPhone = false;

  // The action button's title: none without a url or pane; else `action`, else "Mở" translated now.
  std::optional<QString> actionTitle() const;

  bool operator==(const Toast&) const = default;
};
