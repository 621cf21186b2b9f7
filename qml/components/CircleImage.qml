pragma ComponentBehavior: Bound
import QtQuick
import Vovedi

// An image cut to a circle over a soft shadow, drawn in code so that it also renders without
// graphics effects.
Canvas {
    id: root

    property url source
    property real shadowRadius: 16
    property color shadowColor: Theme.shadow
    // Behind a picture that does not fill the circle.
    property color backdrop: Theme.onPrimary
    property real fill: 1.2
    readonly property bool ready: isImageLoaded(root.source)

    onSourceChanged: loadImage(root.source)
    onImageLoaded: requestPaint()
    Component.onCompleted: loadImage(root.source)

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const r = Math.min(width, height) / 2 - root.shadowRadius;
        const cx = width / 2;
        const cy = height / 2;
        ctx.save();
        ctx.shadowBlur = root.shadowRadius;
        ctx.shadowOffsetY = root.shadowRadius / 4;
        ctx.shadowColor = root.shadowColor;
        ctx.fillStyle = root.backdrop;
        ctx.beginPath();
        ctx.arc(cx, cy, r, 0, 2 * Math.PI);
        ctx.fill();
        ctx.restore();
        if (isImageLoaded(root.source)) {
            ctx.save();
            ctx.beginPath();
            ctx.arc(cx, cy, r, 0, 2 * Math.PI);
            ctx.clip();
            // Slightly larger than the circle, so that a picture with rounded corners fills it.
            const side = 2 * r * root.fill;
            ctx.drawImage(root.source, cx - side / 2, cy - side / 2, side, side);
            ctx.restore();
        }
    }
}
