// The offline reply engine as the application wires it: one instance, built on first use over
// the application's store and clock.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "services/companion/local_ai_service.h"
#include "services/companion/reply_banks.h"

#include "coro.h"
#include "temp_data.h"

#include <gtest/gtest.h>

TEST(AppServices, ReplyEngineIsOneInstanceOverTheApplicationsStoreAndClock)
{
    vovedi::test::TempData data;
    vovedi::AppServices::Foundation foundation {
            data.paths(), std::make_unique<vovedi::ManualClock>(), std::make_unique<vovedi::SeededRandom>(1)};
    vovedi::AppServices services(std::move(foundation));
    EXPECT_FALSE(services.store().contains(QStringLiteral("learning_conversation_history")));

    vovedi::LocalAiService &engine = services.localAi();
    EXPECT_EQ(&engine, &services.localAi());
    static_cast<vovedi::ManualClock &>(services.clock()).advance(std::chrono::milliseconds(6));
    EXPECT_EQ(vovedi::test::run(engine.getResponse(QStringLiteral("hello"))),
            vovedi::reply_banks::greeting().at(2)); // the application's clock: 6 mod 4
    EXPECT_TRUE(services.store().contains(QStringLiteral("learning_conversation_history")));
}
