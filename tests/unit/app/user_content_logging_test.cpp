// The user's words stay out of the log unless it is asked for them.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "services/chat/ai_service.h"

#include "coro.h"
#include "fake_secure_store.h"
#include "log_capture.h"
#include "temp_data.h"

#include <gtest/gtest.h>

// The same message is sent twice: once while user content is held back from the log, and once
// while it is allowed.
TEST(UserContentLogging, AChatMessageReachesTheLogOnlyWhenEnabled)
{
    vovedi::test::TempData data;
    vovedi::AppServices services({data.paths(), std::make_unique<vovedi::ManualClock>(),
            std::make_unique<vovedi::SeededRandom>(1), std::make_unique<vovedi::test::FakeSecureStore>()});
    auto &chat = services.get<vovedi::AiService>();
    vovedi::test::LogCapture log;

    const QString canary = QStringLiteral("canary-7f3a my private worry");
    vovedi::test::run(chat.sendMessage(canary));
    // Without a configured key the send logs this line, which holds none of the user's words;
    // finding it shows the capture works, so the canary's absence means only the user's words were
    // held back.
    ASSERT_TRUE(log.contains(QStringLiteral("❌ OpenAI API key not configured")))
            << "lines without the user's words are kept:\n"
            << log.dump();
    EXPECT_FALSE(log.contains(QStringLiteral("canary-7f3a"))) << log.dump();

    // While this guard lives, log lines may carry user content, so the second send logs the
    // outgoing message in full.
    const vovedi::test::ShowUserContent enabled;
    vovedi::test::run(chat.sendMessage(canary));
    EXPECT_TRUE(log.contains(QStringLiteral("🤖 Sending message to ChatGPT: ") + canary)) << log.dump();
}
