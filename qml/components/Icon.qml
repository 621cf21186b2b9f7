import QtQuick

// A small line icon drawn in code, in one colour: lock, lockOutline, eye, eyeOff,
// fingerprint, face, shield, logout, psychology.
Canvas {
    id: root

    property string name
    property color color: "black"
    property real size: 24

    implicitWidth: root.size
    implicitHeight: root.size
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const s = Math.min(width, height) / 24;
        ctx.scale(s, s);
        ctx.strokeStyle = root.color;
        ctx.fillStyle = root.color;
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";

        function shackle() {
            ctx.beginPath();
            ctx.moveTo(8, 10);
            ctx.lineTo(8, 7);
            ctx.arc(12, 7, 4, Math.PI, 0, false);
            ctx.lineTo(16, 10);
            ctx.stroke();
        }
        function eye() {
            ctx.beginPath();
            ctx.moveTo(2, 12);
            ctx.quadraticCurveTo(12, 2, 22, 12);
            ctx.quadraticCurveTo(12, 22, 2, 12);
            ctx.stroke();
            ctx.beginPath();
            ctx.arc(12, 12, 3, 0, 2 * Math.PI);
            ctx.fill();
        }

        switch (root.name) {
        case "lock":
            shackle();
            ctx.fillRect(5, 10, 14, 11);
            break;
        case "lockOutline":
            shackle();
            ctx.strokeRect(5, 10, 14, 11);
            ctx.beginPath();
            ctx.arc(12, 15.5, 1.5, 0, 2 * Math.PI);
            ctx.fill();
            break;
        case "eye":
            eye();
            break;
        case "eyeOff":
            eye();
            ctx.beginPath();
            ctx.moveTo(4, 4);
            ctx.lineTo(20, 20);
            ctx.stroke();
            break;
        case "fingerprint":
            ctx.lineWidth = 1.6;
            for (let r = 2; r <= 10; r += 2.7) {
                ctx.beginPath();
                ctx.arc(12, 13, r, Math.PI * 1.05, Math.PI * 1.95 + (r > 6 ? 0 : 0.6), false);
                ctx.stroke();
            }
            ctx.beginPath();
            ctx.moveTo(12, 13);
            ctx.lineTo(12, 21);
            ctx.stroke();
            ctx.beginPath();
            ctx.moveTo(7.5, 14);
            ctx.quadraticCurveTo(8, 19, 10, 21);
            ctx.moveTo(16.5, 14);
            ctx.quadraticCurveTo(16, 19, 14, 21);
            ctx.stroke();
            break;
        case "face":
            ctx.beginPath();
            ctx.arc(12, 12, 9, 0, 2 * Math.PI);
            ctx.stroke();
            ctx.beginPath();
            ctx.arc(9, 10, 1.2, 0, 2 * Math.PI);
            ctx.arc(15, 10, 1.2, 0, 2 * Math.PI);
            ctx.fill();
            ctx.beginPath();
            ctx.arc(12, 13, 4, 0.15 * Math.PI, 0.85 * Math.PI, false);
            ctx.stroke();
            break;
        case "shield":
            ctx.beginPath();
            ctx.moveTo(12, 2);
            ctx.lineTo(20, 5);
            ctx.lineTo(20, 11);
            ctx.quadraticCurveTo(20, 18, 12, 22);
            ctx.quadraticCurveTo(4, 18, 4, 11);
            ctx.lineTo(4, 5);
            ctx.closePath();
            ctx.stroke();
            ctx.beginPath();
            ctx.moveTo(8.5, 12);
            ctx.lineTo(11, 14.5);
            ctx.lineTo(15.5, 9.5);
            ctx.stroke();
            break;
        case "logout":
            ctx.beginPath();
            ctx.moveTo(10, 4);
            ctx.lineTo(4, 4);
            ctx.lineTo(4, 20);
            ctx.lineTo(10, 20);
            ctx.moveTo(9, 12);
            ctx.lineTo(21, 12);
            ctx.moveTo(17, 8);
            ctx.lineTo(21, 12);
            ctx.lineTo(17, 16);
            ctx.stroke();
            break;
        case "psychology":
            ctx.beginPath();
            ctx.moveTo(7, 21);
            ctx.lineTo(7, 16);
            ctx.quadraticCurveTo(3, 13, 4, 9);
            ctx.quadraticCurveTo(6, 2, 13, 3);
            ctx.quadraticCurveTo(20, 4, 19, 11);
            ctx.lineTo(21, 14);
            ctx.lineTo(19, 15);
            ctx.lineTo(19, 18);
            ctx.lineTo(15, 18);
            ctx.lineTo(15, 21);
            ctx.stroke();
            ctx.beginPath();
            ctx.arc(12, 10, 2.5, 0, 2 * Math.PI);
            ctx.stroke();
            break;
        }
    }
}
