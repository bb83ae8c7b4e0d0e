import QtQuick

// Live reordering of a list of rows of one height: the dragged row follows the pointer, the rows it
// passes make room, and the drop reports the usual list move (`to` is the offset the row lands
// before; the row count for the end). Positions are in the list's coordinates.
QtObject {
    id: d
    property int rowHeight: 52
    property int top: 6
    property int count: 0
    property int from: -1
    property int over: -1
    property real pointerY: 0
    property real grab: 0
    signal moved(int from, int to)

    function rowY(index) {
        if (index === d.from)
            return d.pointerY - d.grab
        let slot = index
        if (d.from >= 0) {
            if (d.from < index && index <= d.over)
                slot = index - 1
            else if (d.over <= index && index < d.from)
                slot = index + 1
        }
        return d.top + slot * d.rowHeight
    }
    function start(index, y, grabAt) {
        d.grab = grabAt
        d.pointerY = y
        d.over = index
        d.from = index
    }
    function move(y) {
        d.pointerY = y
        d.over = Math.max(0, Math.min(d.count - 1, Math.round((y - d.grab - d.top) / d.rowHeight)))
    }
    function cancel() {
        d.from = -1
        d.over = -1
    }
    function end() {
        const f = d.from
        const o = d.over
        d.cancel()
        if (f >= 0 && o !== f)
            d.moved(f, o > f ? o + 1 : o)
    }
}
