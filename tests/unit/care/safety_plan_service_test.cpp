// The safety plan: its lines under one preference key, what is refused, the one-line parts,
// and a damaged stored plan kept aside.

#include "core/preference_store.h"
#include "services/care/safety_plan_service.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vovedi;

namespace {

// The store key and section names are turned into QStrings once, so the tests can compare them
// with what the service stores and returns.
const QString kKey = QString::fromLatin1(SafetyPlanService::kStoreKey);
const QString kWarning = QLatin1String(SafetyPlanItem::kWarningSigns);
const QString kSupport = QLatin1String(SafetyPlanItem::kSupportPeople);
const QString kCrisisLine = QLatin1String(SafetyPlanItem::kCrisisLine);
const QString kEmergency = QLatin1String(SafetyPlanItem::kEmergencyNumber);

class SafetyPlanFixture : public ::testing::Test {
protected:
    // Acts as a restart. The service goes before the store it was built from is replaced, and the
    // old store is flushed so the new one, opened on the same file, reads what was written.
    void reopen()
    {
        service.reset();
        store->flush();
        store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs")));
        service = std::make_unique<SafetyPlanService>(*store);
    }
    // Runs an edit to completion. In the tests below, nullopt means the edit was taken, and a
    // non-empty string is the reason it was refused.
    std::optional<QString> run(QCoro::Task<std::optional<QString>> task) { return test::run(std::move(task)); }

    // Declared before store and service. Members are built in declaration order and destroyed in
    // reverse, so the service goes before the store and the store before the temporary data.
    test::TempData data;
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs")));
    std::unique_ptr<SafetyPlanService> service = std::make_unique<SafetyPlanService>(*store);
};

} // namespace

TEST_F(SafetyPlanFixture, PlanIsKeptLineByLineUnderOneKeyAcrossARestart)
{
    EXPECT_TRUE(service->isEmpty());
    EXPECT_EQ(run(service->addItem(kWarning, QStringLiteral("  Can't sleep for days  "))), std::nullopt);
    EXPECT_EQ(run(service->addItem(kSupport, QStringLiteral("Sam \"my sister\""), QStringLiteral("+44 7700 900123"))),
            std::nullopt);
    EXPECT_EQ(run(service->addItem(kWarning, QStringLiteral("Pulling away from friends"))), std::nullopt);
    EXPECT_EQ(run(service->setSingle(kCrisisLine, QStringLiteral("Samaritans"), QStringLiteral("116 123"))),
            std::nullopt);
    EXPECT_EQ(run(service->setSingle(kEmergency, {}, QStringLiteral("112"))), std::nullopt);
    // Index 0 is the first line added, whatever its section. The empty phone stays empty, as the
    // stored record shows.
    EXPECT_EQ(run(service->updateItem(0, QStringLiteral("Can't sleep for two nights"), {})), std::nullopt);

    reopen();
    // Records stay in the order they were added rather than grouped by section, and the quotes
    // inside the text are escaped in the JSON.
    EXPECT_EQ(store->getStringList(kKey),
            QStringList({QStringLiteral(R"({"section":"warning_signs","text":"Can't sleep for two nights","phone":""})"),
                    QStringLiteral(
                            R"({"section":"support_people","text":"Sam \"my sister\"","phone":"+44 7700 900123"})"),
                    QStringLiteral(R"({"section":"warning_signs","text":"Pulling away from friends","phone":""})"),
                    QStringLiteral(R"({"section":"crisis_line","text":"Samaritans","phone":"116 123"})"),
                    QStringLiteral(R"({"section":"emergency_number","text":"","phone":"112"})")}));
    EXPECT_EQ(service->items().size(), 5);
    EXPECT_EQ(service->crisisLineName(), QStringLiteral("Samaritans"));
    EXPECT_EQ(service->crisisLinePhone(), QStringLiteral("116 123"));
    EXPECT_EQ(service->emergencyNumber(), QStringLiteral("112"));

    // The one-line parts are replaced, and a blank one goes; a removed line is gone for good.
    EXPECT_EQ(run(service->setSingle(kCrisisLine, QStringLiteral("Lifeline"), QStringLiteral("988"))), std::nullopt);
    EXPECT_EQ(run(service->setSingle(kEmergency, QStringLiteral(" "), QString())), std::nullopt);
    EXPECT_EQ(run(service->removeItem(0)), std::nullopt);
    reopen();
    QStringList sections;
    for (const SafetyPlanItem &item : service->items())
        sections.push_back(item.section);
    // Traced: warning, support, warning, crisis, emergency loses the blank emergency part and then
    // index 0, leaving support, warning, crisis.
    EXPECT_EQ(sections, QStringList({kSupport, kWarning, kCrisisLine}));
    EXPECT_EQ(service->crisisLinePhone(), QStringLiteral("988"));
    EXPECT_EQ(service->emergencyNumber(), QString());
}

TEST_F(SafetyPlanFixture, RefusedInputChangesNothing)
{
    ASSERT_EQ(run(service->addItem(kWarning, QStringLiteral("Racing thoughts"))), std::nullopt);
    struct Case {
        const char *name;
        // Each edit is a function, so its task is made inside the loop, one case at a time,
        // against the same one-line plan.
        std::function<QCoro::Task<std::optional<QString>>()> edit;
    };
    const Case cases[] = {
            {"blank line", [&] { return service->addItem(kWarning, QStringLiteral("   "), QStringLiteral(" ")); }},
            {"letters for a number",
                    [&] { return service->addItem(kSupport, QStringLiteral("Sam"), QStringLiteral("call me")); }},
            {"a number without digits",
                    [&] { return service->addItem(kSupport, QStringLiteral("Sam"), QStringLiteral("+()")); }},
            {"no such part", [&] { return service->addItem(QStringLiteral("hobbies"), QStringLiteral("Chess")); }},
            {"several-line part as one",
                    [&] { return service->setSingle(kWarning, QStringLiteral("x"), QString()); }},
            {"update blanked", [&] { return service->updateItem(0, QString(), QString()); }},
            {"update beyond the end", [&] { return service->updateItem(1, QStringLiteral("x"), QString()); }},
            {"remove beyond the end", [&] { return service->removeItem(-1); }},
    };
    // Every case must be refused with a reason and leave the single line untouched. Because the
    // plan is shared, each later case also proves the earlier ones left it intact.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> refusal = run(c.edit());
        ASSERT_TRUE(refusal.has_value());
        EXPECT_FALSE(refusal->isEmpty());
        ASSERT_EQ(service->items().size(), 1);
        EXPECT_EQ(service->items().front().text, QStringLiteral("Racing thoughts"));
    }
}

TEST_F(SafetyPlanFixture, DamagedStoredPlanShowsTheLinesBeforeItAndIsKeptAside)
{
    // The service is dropped first, so the new one reads the prepared list when it is built.
    service.reset();
    // Three records: a valid one, one with an unknown section and no phone, and a line that is not
    // JSON. Only the first is loaded, so loading stops at the first bad record.
    store->setStringList(kKey,
            {QStringLiteral(R"({"section":"coping_steps","text":"Walk the dog","phone":""})"),
                    QStringLiteral(R"({"section":"hobbies","text":"?"})"), QStringLiteral("not json")});
    // Capture starts before construction because the load error is logged while the service is
    // built.
    test::LogCapture log;
    service = std::make_unique<SafetyPlanService>(*store);
    ASSERT_EQ(service->items().size(), 1);
    EXPECT_EQ(service->items().front().text, QStringLiteral("Walk the dog"));
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading safety plan: "))) << log.dump();
    // The whole damaged list is set aside once, not once per bad record.
    EXPECT_EQ(store->quarantinedCount(), 1);

    // Saving afterwards replaces the key, but the damaged plan stays in the quarantine.
    EXPECT_EQ(run(service->addItem(kWarning, QStringLiteral("Skipping meals"))), std::nullopt);
    EXPECT_EQ(store->quarantinedCount(), 1);
    // The key now holds the loaded line plus the new one: 1 + 1 = 2.
    EXPECT_EQ(store->getStringList(kKey)->size(), 2);
}
