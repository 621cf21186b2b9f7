// The call screen's transcript list: rows appended one at a time as the call goes on, so the
// view keeps its place; a reset only when a new call empties the transcript.

#include "screens/call/call_screen_state.h"

#include "call_fixture.h"

#include <QSignalSpy>

using namespace vovedi;
using namespace vovedi::test;

namespace {

// The rows as the screen reads them, through the role names its delegate binds.
QStringList rowsOf(const QAbstractItemModel &model)
{
    const QHash<int, QByteArray> roles = model.roleNames();
    const int content = roles.key("content");
    const int isUser = roles.key("isUser");
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        rows.push_back((index.data(isUser).toBool() ? QStringLiteral("user: ") : QStringLiteral("vovedi: "))
                + index.data(content).toString());
    }
    return rows;
}

} // namespace

using CallTranscriptModelTest = CallFixture;

TEST_F(CallTranscriptModelTest, UtterancesAreAppendedAndOnlyANewCallResetsTheList)
{
    CallScreenState screen;
    screen.setCallService(service.get());
    const QAbstractItemModel &rows = *screen.transcript();
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

    startListeningCall();
    engine->reply = QStringLiteral("Long days wear us down.");
    userSays(QStringLiteral("I had a long day"));
    finishReply();
    advance(3000ms); // the duration ticks change no row

    EXPECT_EQ(rowsOf(rows), transcript());
    EXPECT_EQ(rowsOf(rows).mid(1),
            (QStringList {QStringLiteral("user: I had a long day"),
                    QStringLiteral("vovedi: Long days wear us down.")}));
    ASSERT_EQ(inserted.size(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(inserted[row][1].toInt(), row); // first
        EXPECT_EQ(inserted[row][2].toInt(), row); // last
    }
    EXPECT_EQ(reset.size(), 0);

    // A screen opened during the call shows the transcript so far.
    CallScreenState reopened;
    reopened.setCallService(service.get());
    EXPECT_EQ(reopened.transcript()->rowCount(), 3);

    // The ended call's transcript stays until the next call empties it.
    service->endCall();
    advance(600ms);
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(reset.size(), 0);
    startListeningCall();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(rowsOf(rows), transcript());
    EXPECT_EQ(rows.rowCount(), 1);
}
