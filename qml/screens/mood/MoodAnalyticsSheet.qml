pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The mood analytics, a sheet from the bottom edge over 70 % of the window: the week's
// average, the trend, the distribution over the bands, the top activities, and a chart of the
// last 30 days' check-ins. Everything is computed anew whenever the check-ins change.
Drawer {
    id: root
    // The keyboard moves into the sheet while it is open, so Escape closes it.
    focus: true

    edge: Qt.BottomEdge
    width: root.parent ? root.parent.width : 0
    height: root.parent ? root.parent.height * 0.7 : 0
    // Opened by the title bar's action only, never by a drag from the window's edge.
    dragMargin: 0
    modal: true
    onAboutToShow: sheetState.refresh()

    // Rounded at the top only: the bottom corners lie below the window's edge.
    background: Rectangle {
        color: Theme.background
        radius: 16
        height: root.height + 16
    }

    MoodAnalyticsSheetState {
        id: sheetState
        objectName: "moodAnalyticsState"
        mood: MoodService
        clock: AppClock
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Mood Analytics"
                font: Theme.headlineSmall
                color: Theme.textPrimary
            }
            ToolButton {
                objectName: "closeAnalyticsButton"
                contentItem: Icon { name: "close"; color: Theme.textPrimary }
                Accessible.name: "Close"
                onClicked: root.close()
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: scroller.width
            contentHeight: cards.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: cards
                width: scroller.width
                spacing: 12

                FigureCard {
                    objectName: "weeklyAverageCard"
                    title: "Weekly Average"
                    value: sheetState.weeklyAverageText
                }
                FigureCard {
                    objectName: "trendCard"
                    title: "Trend"
                    value: sheetState.trend
                }
                ListCard {
                    objectName: "distributionCard"
                    heading: "Mood Distribution"
                    rows: sheetState.distribution
                }
                ListCard {
                    objectName: "topActivitiesCard"
                    heading: "Top Activities"
                    rows: sheetState.topActivities
                }
                MoodChart {
                    objectName: "moodChart"
                    Layout.fillWidth: true
                    visible: sheetState.chartPoints.length > 0
                    points: sheetState.chartPoints
                    days: sheetState.chartDays
                    summary: sheetState.chartSummary
                }
            }
        }
    }

    // A title and one large figure.
    component FigureCard: Rectangle {
        id: figure
        required property string title
        required property string value

        Layout.fillWidth: true
        implicitHeight: figureColumn.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider

        ColumnLayout {
            id: figureColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 4
            Label {
                text: figure.title
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
            Label {
                objectName: figure.objectName + "Value"
                text: figure.value
                font.pixelSize: Theme.headlineMedium.pixelSize
                font.bold: true
                color: Theme.textPrimary
            }
        }
    }

    // A bold heading over label-and-count lines; the heading alone when there are none.
    component ListCard: Rectangle {
        id: list
        required property string heading
        required property var rows

        Layout.fillWidth: true
        implicitHeight: listColumn.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider

        ColumnLayout {
            id: listColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Label {
                text: list.heading
                font.pixelSize: Theme.titleMedium.pixelSize
                font.bold: true
                color: Theme.textPrimary
            }
            Repeater {
                objectName: list.objectName + "Rows"
                model: list.rows
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        font: Theme.bodyLarge
                        color: Theme.textPrimary
                    }
                    Label {
                        text: row.modelData.count
                        font: Theme.bodyLarge
                        color: Theme.textPrimary
                    }
                }
            }
        }
    }

    // The scores of the last 30 days over time, one dot per check-in, with a line through
    // them; the summary says the same in words.
    component MoodChart: Rectangle {
        id: chart
        required property var points
        required property var days
        required property string summary

        implicitHeight: chartColumn.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider
        Accessible.role: Accessible.Chart
        Accessible.name: chart.summary

        ColumnLayout {
            id: chartColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            Label {
                text: "Last 30 Days"
                font.pixelSize: Theme.titleMedium.pixelSize
                font.bold: true
                color: Theme.textPrimary
            }
            Canvas {
                id: canvas
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                readonly property real axisWidth: 24
                readonly property color lineColor: Theme.primary
                readonly property color gridColor: Theme.divider
                readonly property color labelColor: Theme.textSecondary

                onLineColorChanged: canvas.requestPaint()
                onGridColorChanged: canvas.requestPaint()
                onWidthChanged: canvas.requestPaint()
                onHeightChanged: canvas.requestPaint()
                Connections {
                    target: chart
                    function onPointsChanged() { canvas.requestPaint(); }
                }

                onPaint: {
                    const ctx = canvas.getContext("2d");
                    ctx.reset();
                    const left = canvas.axisWidth;
                    const plotWidth = canvas.width - left - 8;
                    const plotHeight = canvas.height - 8;
                    const xAt = x => left + x * plotWidth;
                    const yAt = score => 4 + (10 - score) / 9 * plotHeight;

                    ctx.font = "11px sans-serif";
                    ctx.fillStyle = canvas.labelColor;
                    ctx.strokeStyle = canvas.gridColor;
                    ctx.lineWidth = 1;
                    for (const score of [1, 5, 10]) {
                        ctx.beginPath();
                        ctx.moveTo(left, yAt(score));
                        ctx.lineTo(left + plotWidth, yAt(score));
                        ctx.stroke();
                        ctx.fillText(String(score), 0, yAt(score) + 4);
                    }

                    const points = chart.points;
                    if (points.length === 0)
                        return;
                    ctx.strokeStyle = canvas.lineColor;
                    ctx.lineWidth = 2;
                    ctx.beginPath();
                    for (let i = 0; i < points.length; ++i) {
                        const px = xAt(points[i].x);
                        const py = yAt(points[i].y);
                        if (i === 0)
                            ctx.moveTo(px, py);
                        else
                            ctx.lineTo(px, py);
                    }
                    ctx.stroke();
                    ctx.fillStyle = canvas.lineColor;
                    for (const point of points) {
                        ctx.beginPath();
                        ctx.arc(xAt(point.x), yAt(point.y), 3, 0, 2 * Math.PI);
                        ctx.fill();
                    }
                }
            }
            // The day marks under the plot.
            Item {
                id: dayMarks
                Layout.fillWidth: true
                Layout.preferredHeight: 16
                Repeater {
                    model: chart.days
                    delegate: Label {
                        id: dayMark
                        required property var modelData
                        x: Math.max(0, Math.min(dayMarks.width - dayMark.width,
                            canvas.axisWidth + dayMark.modelData.x * (dayMarks.width - canvas.axisWidth - 8) - dayMark.width / 2))
                        text: dayMark.modelData.label
                        font: Theme.bodySmall
                        color: Theme.textSecondary
                    }
                }
            }
            Label {
                objectName: "moodChartSummary"
                Layout.fillWidth: true
                text: chart.summary
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.textSecondary
            }
        }
    }
}
