// The three health records: their stored text, the tolerant readers and the night's length.

#include "models/health_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vovedi;
using Json = nlohmann::ordered_json;

namespace {

// Dereferences fromLocalFields' result without a check, so every call in this file must name a
// minute that exists in local time.
LocalDateTime at(int year, int month, int day, int hour, int minute)
{
    return *LocalDateTime::fromLocalFields(year, month, day, hour, minute);
}

} // namespace

TEST(HealthRecords, StoredTextHasTheKeyOrderRealNutrientsAndNullNotes)
{
    // Notes is std::nullopt, so the stored text below must carry "notes":null rather than leave
    // the key out.
    const Workout workout {QStringLiteral("1"), QStringLiteral("Run"), QStringLiteral("General"), 30, 250,
            at(2026, 3, 7, 9, 5), std::nullopt};
    // The dump pins the key order (id, name, type, duration, calories, date, notes) and the date
    // form: local time with milliseconds and no zone.
    EXPECT_EQ(workout.toMap().dump(),
            R"({"id":"1","name":"Run","type":"General","duration":30,"calories":250,)"
            R"("date":"2026-03-07T09:05:00.000","notes":null})");

    // Protein 12 and carbs 0 are given as whole numbers but must be stored as reals (12.0, 0.0);
    // calories stays an integer.
    const NutritionEntry meal {QStringLiteral("2"), QStringLiteral("Soup"), 500, 12, 0, 3.5,
            at(2026, 3, 7, 12, 0), QStringLiteral("snack")};
    EXPECT_EQ(meal.toMap().dump(),
            R"({"id":"2","name":"Soup","calories":500,"protein":12.0,"carbs":0.0,"fat":3.5,)"
            R"("date":"2026-03-07T12:00:00.000","mealType":"snack"})");

    // The night crosses midnight, from the evening of the 6th to the morning of the 7th.
    const SleepEntry night {QStringLiteral("3"), at(2026, 3, 6, 23, 30), at(2026, 3, 7, 6, 45), 8,
            QStringLiteral("woke once")};
    EXPECT_EQ(night.toMap().dump(),
            R"({"id":"3","bedTime":"2026-03-06T23:30:00.000","wakeTime":"2026-03-07T06:45:00.000",)"
            R"("quality":8,"notes":"woke once"})");

    // Each reads back as it was written.
    EXPECT_EQ(Workout::fromMap(workout.toMap()), workout);
    // A round trip through toMap and fromMap must give a record equal to the one written.
    EXPECT_EQ(NutritionEntry::fromMap(meal.toMap()), meal);
    EXPECT_EQ(SleepEntry::fromMap(night.toMap()), night);
}

TEST(HealthRecords, ReadersTakeDefaultsForWhatIsMissingAndRefuseWhatIsWrong)
{
    // Each case appends this valid date, so the only field that differs is the one under test.
    constexpr auto kDate = R"("date":"2026-03-07T09:05:00.000")";
    // A check on the record read, or none when the text must be refused.
    using Check = std::function<void(const Json &)>;
    struct Case {
        std::string json;
        Check check;
    };
    // The workout, meal and night helpers wrap the expectations on a record into a Check that
    // first reads the map with that record's fromMap.
    const auto workout = [](auto expect) { return Check([expect](const Json &map) { expect(Workout::fromMap(map)); }); };
    const auto meal = [](auto expect) {
        return Check([expect](const Json &map) { expect(NutritionEntry::fromMap(map)); });
    };
    const auto night = [](auto expect) { return Check([expect](const Json &map) { expect(SleepEntry::fromMap(map)); }); };
    // A refusal means the reader throws std::invalid_argument; any other exception, or none, fails
    // the case.
    const auto refusedBy = [](auto reader) { return Check([reader](const Json &map) {
        EXPECT_THROW((void)reader(map), std::invalid_argument);
    }); };
    // Every text here is valid JSON, so Json::parse in the loop never throws; only the reader's
    // outcome is tested.
    const Case cases[] = {
            {std::string("{") + kDate + "}", workout([](const Workout &w) {
                 // With only a date present, every other field takes its default: empty text, zero
                 // numbers and no notes.
                 EXPECT_EQ(w.id, QString());
                 EXPECT_EQ(w.name, QString());
                 EXPECT_EQ(w.type, QString());
                 EXPECT_EQ(w.duration, 0);
                 EXPECT_EQ(w.calories, 0);
                 EXPECT_EQ(w.notes, std::nullopt);
                 EXPECT_EQ(w.date, at(2026, 3, 7, 9, 5));
             })},
            {std::string(R"({"name":null,"duration":null,"notes":null,)") + kDate + "}",
                    workout([](const Workout &w) {
                        // An explicit null counts as missing, not as wrong, so it takes the same
                        // default.
                        EXPECT_EQ(w.name, QString());
                        EXPECT_EQ(w.duration, 0);
                        EXPECT_EQ(w.notes, std::nullopt);
                    })},
            {std::string(R"({"protein":12,"carbs":7.25,)") + kDate + "}", meal([](const NutritionEntry &e) {
                 // An integer is accepted where a real is stored, and mealType defaults to
                 // "snack".
                 EXPECT_EQ(e.protein, 12.0);
                 EXPECT_EQ(e.carbs, 7.25);
                 EXPECT_EQ(e.fat, 0.0);
                 EXPECT_EQ(e.calories, 0);
                 EXPECT_EQ(e.mealType, QStringLiteral("snack"));
             })},
            {R"({"bedTime":"2026-03-06T23:30:00.000","wakeTime":"2026-03-07T06:45:00.000"})",
                    night([](const SleepEntry &s) {
                        // A missing quality defaults to 5, not to 0.
                        EXPECT_EQ(s.quality, 5);
                        EXPECT_EQ(s.id, QString());
                        EXPECT_EQ(s.notes, std::nullopt);
                    })},
            // Missing, null or malformed times.
            {R"({"name":"Run"})", refusedBy(Workout::fromMap)},
            {R"({"date":null})", refusedBy(NutritionEntry::fromMap)},
            {R"({"date":"last Tuesday"})", refusedBy(Workout::fromMap)},
            {R"({"date":1741338300000})", refusedBy(Workout::fromMap)},
            {R"({"bedTime":"2026-03-06T23:30:00.000"})", refusedBy(SleepEntry::fromMap)},
            // Values of the wrong JSON type.
            {std::string(R"({"duration":"30",)") + kDate + "}", refusedBy(Workout::fromMap)},
            {std::string(R"({"calories":250.5,)") + kDate + "}", refusedBy(Workout::fromMap)},
            {std::string(R"({"name":7,)") + kDate + "}", refusedBy(Workout::fromMap)},
            {std::string(R"({"calories":9999999999,)") + kDate + "}", refusedBy(NutritionEntry::fromMap)},
            {std::string(R"({"protein":"12",)") + kDate + "}", refusedBy(NutritionEntry::fromMap)},
            {std::string(R"({"mealType":false,)") + kDate + "}", refusedBy(NutritionEntry::fromMap)},
            {R"({"bedTime":"2026-03-06T23:30:00.000","wakeTime":"2026-03-07T06:45:00.000","quality":"8"})",
                    refusedBy(SleepEntry::fromMap)},
            {R"(["2026-03-07T09:05:00.000"])", refusedBy(Workout::fromMap)},
    };
    // SCOPED_TRACE prints the case's JSON with any failure, because the cases share one test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(Json::parse(c.json));
    }
}

TEST(HealthRecords, NightLengthIsInWholeHoursTruncatedTowardZero)
{
    struct Case {
        LocalDateTime bed, wake;
        int hours;
    };
    // Hours are whole and truncated toward zero: 23:30 to 6:45 is 7h15m, which gives 7, and 0:00
    // to 0:59 gives 0.
    const Case cases[] = {
            {at(2026, 3, 6, 23, 30), at(2026, 3, 7, 6, 45), 7},
            {at(2026, 3, 7, 0, 0), at(2026, 3, 7, 0, 59), 0},
            {at(2026, 3, 7, 0, 0), at(2026, 3, 7, 8, 0), 8},
            {at(2026, 3, 7, 8, 0), at(2026, 3, 7, 6, 30), -1}, // woke "before" bed: toward zero
    };
    for (const Case &c : cases) {
        SleepEntry night;
        night.bedTime = c.bed;
        night.wakeTime = c.wake;
        EXPECT_EQ(night.duration(), c.hours) << c.bed.toIsoString().toStdString();
    }
}
