#pragma once

// The offline companion as a test builds it: a preference store in a temporary folder, a
// manual clock (2026-01-05 09:00:00.000, so the clock's millisecond starts at 0), a seeded
// random source, the learning service and the reply engine. restart() closes everything and
// opens the same data folder again, as the next start of the application would.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "services/companion/learning_ai_service.h"
#include "services/companion/local_ai_service.h"

#include "coro.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vovedi::test {

struct CompanionFixture : ::testing::Test {
    TempData data;
    ManualClock clock;
    SeededRandom random {7};
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<LearningAiService> learning;
    std::unique_ptr<LocalAiService> engine;

    CompanionFixture() { open(); }

    [[nodiscard]] QString storeFile() const { return data.file(QStringLiteral("prefs.sqlite")); }

    void open()
    {
        store = std::make_unique<PreferenceStore>(storeFile());
        learning = std::make_unique<LearningAiService>(*store, clock);
        engine = std::make_unique<LocalAiService>(*learning, clock, random);
    }

    void close()
    {
        engine.reset();
        learning.reset();
        store.reset(); // finishes every write
    }

    void restart()
    {
        close();
        open();
    }

    // Moves the clock so that its millisecond component becomes `millisecond`.
    void setMillisecond(int millisecond)
    {
        const int now = clock.now().millisecond();
        clock.advance(std::chrono::milliseconds((millisecond - now + 1000) % 1000));
    }

    // The reply with what a conversation covered; an absent history is the typed chat's.
    QString reply(const QString &message, std::optional<QList<Utterance>> history = std::nullopt,
            QStringList topics = {}, TextMap emotion = {})
    {
        ReplyContext context {history.value_or(QList<Utterance> {}), std::move(topics), std::move(emotion),
                history.has_value()};
        return run(engine->getResponse(message, std::move(context)));
    }

    // A conversation of `count` utterances; only their number matters to the engine.
    static QList<Utterance> utterances(int count)
    {
        QList<Utterance> history;
        for (int i = 0; i < count; ++i)
            history.push_back({i % 2 == 0, QStringLiteral("utterance %1").arg(i)});
        return history;
    }
};

} // namespace vovedi::test
