import QtQuick
import Quillmaren

// Loaded components take this file's values; lint cannot follow a component's scope.
// qmllint disable unqualified

// Picks the view of one card by its kind.
Loader {
    id: l
    objectName: "card-" + card.kind
    required property var card
    required property NotchView view
    sourceComponent: card.kind === "ask" ? ask
        : card.kind === "item" ? item
        : card.kind === "alert" ? alert
        : card.kind === "timer" ? timer
        : card.kind === "nowPlaying" ? media
        : card.kind === "call" ? call
        : card.kind === "sensors" ? sensors
        : card.kind === "events" ? events
        : card.kind === "shelf" ? shelf
        : card.kind === "mirror" ? mirror
        : card.kind === "devices" ? devices : list
    Component { id: ask; AskCard { card: l.card; view: l.view } }
    Component { id: item; ItemCard { card: l.card; view: l.view } }
    Component { id: alert; AlertCard { card: l.card; view: l.view } }
    Component { id: timer; TimerCard { card: l.card; view: l.view } }
    Component { id: media; NowPlayingCard { card: l.card; view: l.view } }
    Component { id: call; CallCard { card: l.card; view: l.view } }
    Component { id: sensors; SensorRow { card: l.card; view: l.view } }
    Component { id: events; EventsCard { card: l.card; view: l.view } }
    Component { id: shelf; ShelfCard { card: l.card; view: l.view } }
    Component { id: mirror; MirrorCard { card: l.card; view: l.view } }
    Component { id: devices; DevicesCard { card: l.card; view: l.view } }
    Component { id: list; ListCard { card: l.card; view: l.view } }
}
