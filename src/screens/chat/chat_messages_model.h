#pragma once

// The chat history as a list model for the chat screen. The history only grows or is
// cleared, so each change of the chat service becomes either appended rows or a reset.
// A reply of the offline engine also carries the user's feedback on it, which lives on the
// exchange's learning record, not in the chat history.

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

#include <optional>

namespace vovedi {

class AiService;
class LearningAiService;

class ChatMessagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // offersFeedback: the row is a reply with a learning record (only the offline engine's
    // have one); feedback: "good", "bad" or "" for none yet.
    enum Role { TextRole = Qt::UserRole + 1, IsUserRole, OffersFeedbackRole, FeedbackRole };

    explicit ChatMessagesModel(QObject *parent = nullptr);

    void setService(AiService *service);
    void setLearning(LearningAiService *learning);
    // Writes "good", "bad" or, for "", no feedback on the row's exchange; false when the row
    // has no learning record.
    bool setFeedback(int row, const QString &choice);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void follow();
    void followLearning();
    // nullopt: no learning record; else its feedback (nullopt for none yet).
    [[nodiscard]] std::optional<std::optional<QString>> feedbackOf(int row) const;

    QPointer<AiService> m_service;
    QPointer<LearningAiService> m_learning;
    int m_rows = 0;
    bool m_learningLoaded = false;
    // What each row's lookup found. A record counts only up to its bubble's time, so what a
    // row found stays true until the row changes its feedback or the history is cleared.
    mutable QHash<int, std::optional<std::optional<QString>>> m_feedback;
};

} // namespace vovedi
