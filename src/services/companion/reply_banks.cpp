/*
 * Holds the fixed texts of the offline reply engine: a reply bank for each kind of message, the
 * follow-up questions, the sentence builders for recalled topics and feelings, the general-topic
 * table and the suggestion titles. Each bank is a function-local static, built once on its first
 * call even when threads race, and returned by reference, so a caller may keep a reference or
 * pointer to it for the rest of the program. Nothing here chooses between texts; LocalAiService
 * and the learning service do that by position.
 */
#include "services/companion/reply_banks.h"

// Every text here is part of what the user reads or hears; change none of them lightly, and
// keep each list's order: replies are chosen by position.

namespace vovedi::reply_banks {
// Used for any message the crisis test flags, ahead of every other test; the learning service
// picks one of the three and may restyle it, and no memory prefix or follow-up question is added.
const QStringList &crisis()
{
    static const QStringList bank {
            QStringLiteral("I'm really concerned about you. Your safety is the most important thing right "
                           "now. Please reach out to a mental health professional immediately. You can call "
                           "the National Suicide Prevention Lifeline at 988, or text HOME to 741741 for "
                           "crisis support. You're not alone, and there are people who want to help."),
            QStringLiteral("I hear that you're going through an incredibly difficult time. Please know that "
                           "you matter and your life has value. If you're having thoughts of self-harm, "
                           "please contact emergency services (911) or the National Suicide Prevention "
                           "Lifeline at 988 immediately. There is hope and help available."),
            QStringLiteral(
                    "Your feelings are valid and I'm worried about you. Please don't face this alone. Reach "
                    "out to someone you trust right now, or call the National Suicide Prevention Lifeline at "
                    "988. Professional help is available 24/7. You deserve support and care.")};
    return bank;
}
// Used when a message contains a greeting word and no earlier test matched; because "hi" also
// matches inside words such as "this", a message without a real greeting can land here. The
// message goes to the learning service in its original case.
const QStringList &greeting()
{
    static const QStringList bank {
            QStringLiteral("Hello! I'm Vovedi, your AI wellness companion. I'm here to support your mental "
                           "health journey. How are you feeling today?"),
            QStringLiteral("Hi there! Welcome to Vovedi. I'm designed to help with your mental wellness and "
                           "emotional support. What's on your mind?"),
            QStringLiteral(
                    "Greetings! I'm Vovedi, your dedicated mental health AI assistant. I'm here to listen "
                    "and help you navigate your wellness journey. How can I support you today?"),
            QStringLiteral("Hello! It's great to meet you. I'm Vovedi, and I specialize in mental health "
                           "support and emotional wellness. What brings you here today?")};
    return bank;
}
// For questions about the companion itself, such as "what can you do"; chosen and styled by the
// learning service like the greeting bank.
const QStringList &selfDescription()
{
    static const QStringList bank {
            QStringLiteral(
                    "I'm Vovedi, your AI wellness companion! I can help with mental health support, stress "
                    "management, mindfulness guidance, emotional regulation, and general wellness advice. "
                    "I'm designed to be your supportive companion on your mental health journey."),
            QStringLiteral(
                    "I'm here to provide mental health support, emotional guidance, and wellness coaching. I "
                    "can help with anxiety management, depression support, mindfulness techniques, and "
                    "general life advice. Think of me as your personal wellness assistant!"),
            QStringLiteral("I'm Vovedi, specialized in mental health and wellness support. I can assist with "
                           "stress relief, emotional processing, mindfulness practices, crisis support, and "
                           "general wellness guidance. I'm trained to be empathetic and supportive.")};
    return bank;
}
// Chosen when a mental-health message says "anxiety" or "anxious". The chosen text may get a
// recalled-topics prefix in front and a follow-up question after one space.
const QStringList &anxiety()
{
    static const QStringList bank {
            QStringLiteral("I understand anxiety can feel overwhelming. Try deep breathing: breathe in for 4 "
                           "counts, hold for 4, exhale for 6. You're safe in this moment, and this feeling "
                           "will pass."),
            QStringLiteral("Anxiety is a natural response, but it can feel intense. Ground yourself by "
                           "naming 5 things you can see, 4 you can touch, 3 you can hear, 2 you can smell, "
                           "and 1 you can taste."),
            QStringLiteral("When anxiety strikes, remember the 5-4-3-2-1 technique: 5 things you see, 4 you "
                           "can touch, 3 you hear, 2 you smell, 1 you taste. This helps ground you in the "
                           "present moment."),
            QStringLiteral(
                    "Anxiety can make your mind race. Try the box breathing technique: inhale for 4 counts, "
                    "hold for 4, exhale for 4, hold for 4. Repeat this cycle to calm your nervous system."),
            QStringLiteral("I know anxiety feels scary, but remember it's your body's way of trying to "
                           "protect you. The feeling will pass. Focus on slow, deep breaths and remind "
                           "yourself that you're safe right now.")};
    return bank;
}
// Chosen for "depressed" or "depression" when no anxiety word matched first; paired with the
// depression follow-ups.
const QStringList &depression()
{
    static const QStringList bank {
            QStringLiteral("I hear that you're feeling down. Depression is a real illness that affects "
                           "millions. You don't have to face this alone. Consider reaching out to a mental "
                           "health professional."),
            QStringLiteral("Depression can make everything feel heavy and hopeless. Remember that this is "
                           "temporary, even when it doesn't feel that way. Small steps count - even getting "
                           "out of bed is an achievement."),
            QStringLiteral("Feeling depressed is incredibly challenging. You're not weak for feeling this "
                           "way. Consider talking to someone you trust or a mental health professional. You "
                           "deserve support."),
            QStringLiteral("Depression lies to you - it tells you things will never get better, but that's "
                           "not true. This feeling is temporary, even though it feels permanent right now. "
                           "You matter and your life has value."),
            QStringLiteral("When depression feels overwhelming, remember that healing isn't linear. Some "
                           "days will be harder than others, and that's okay. Be patient and kind with "
                           "yourself through this process.")};
    return bank;
}
// Chosen only for "stressed" or "overwhelmed"; a message with the bare word "stress" gets
// generalSupport() instead.
const QStringList &stress()
{
    static const QStringList bank {
            QStringLiteral("It sounds like you're feeling overwhelmed. Try breaking things down into smaller "
                           "steps. Remember to take breaks and be patient with yourself."),
            QStringLiteral("Stress can feel like too much to handle. Try the STOP technique: Stop what "
                           "you're doing, Take a breath, Observe your thoughts, Proceed with intention."),
            QStringLiteral("When you're overwhelmed, remember that you don't have to solve everything at "
                           "once. Focus on one thing at a time, and be gentle with yourself."),
            QStringLiteral(
                    "Stress is your body's response to demands. Try progressive muscle relaxation: tense "
                    "each muscle group for 5 seconds, then release. This helps your body relax."),
            QStringLiteral("Overwhelm happens when we try to do too much at once. Make a list, prioritize "
                           "what's most important, and tackle one thing at a time. You've got this.")};
    return bank;
}
// Chosen for "sleep" or "insomnia" after the other three tests fail, which happens only when the
// message also passed the mental-health test through another word such as "therapy".
const QStringList &sleep()
{
    static const QStringList bank {
            QStringLiteral(
                    "Sleep issues can really affect your mental health. Try establishing a bedtime routine: "
                    "dim lights an hour before bed, avoid screens, and create a calm environment."),
            QStringLiteral("Poor sleep can make everything feel harder. Consider sleep hygiene: consistent "
                           "bedtime, cool room, no screens before bed, and relaxation techniques."),
            QStringLiteral("Sleep problems are common with mental health challenges. Try progressive muscle "
                           "relaxation or guided meditation before bed. If sleep issues persist, consider "
                           "talking to a healthcare provider."),
            QStringLiteral(
                    "Your sleep affects your mood and mental health. Create a wind-down routine: warm bath, "
                    "reading, gentle music, or meditation. Avoid caffeine and screens close to bedtime."),
            QStringLiteral(
                    "Insomnia can feel frustrating and exhausting. Try the 4-7-8 breathing technique: inhale "
                    "for 4, hold for 7, exhale for 8. This can help calm your mind for sleep.")};
    return bank;
}
// The mental-health fallback; a follow-up is added to it only when the call has topics or an
// emotional state.
const QStringList &generalSupport()
{
    static const QStringList bank {
            QStringLiteral("I'm here to listen and support you. Your mental health matters, and it's okay to "
                           "not be okay. What's weighing on your mind right now?"),
            QStringLiteral("Thank you for sharing what you're going through. It takes courage to talk about "
                           "mental health. How can I best support you today?"),
            QStringLiteral("I hear you, and I want you to know that your feelings are valid. Mental health "
                           "challenges are real and you're not alone in this. What would be most helpful "
                           "right now?"),
            QStringLiteral("Your mental health journey is unique, and I'm here to support you through it. "
                           "Remember that seeking help is a sign of strength, not weakness."),
            QStringLiteral("It's brave of you to talk about what you're experiencing. Mental health is just "
                           "as important as physical health. What's on your mind today?")};
    return bank;
}
// Used when no general topic matched; picked by the clock's millisecond rather than by the
// learning service, and the chosen text is still recorded as the exchange's reply.
const QStringList &openTopic()
{
    static const QStringList bank {
            QStringLiteral("That's an interesting topic! As your wellness companion, I'm here to support "
                           "your mental health journey. While I can discuss many topics, my specialty is "
                           "helping with emotional wellbeing, stress management, and mental health support. "
                           "Is there something on your mind that's affecting your mental health today?"),
            QStringLiteral(
                    "I appreciate you sharing that with me. My focus is on supporting your mental wellness "
                    "and emotional health. If you're dealing with stress, anxiety, depression, or any "
                    "emotional challenges, I'm here to help. What's really on your heart today?"),
            QStringLiteral(
                    "Thanks for chatting with me! I'm designed to be your mental health companion, so I'm "
                    "always here to listen and support your emotional wellbeing. Is there something you'd "
                    "like to talk about that's affecting your mental health or mood?")};
    return bank;
}
// Backs getRandomEncouragement(): the learning service chooses among the ten under the fixed
// message "encouragement", and no exchange is recorded.
const QStringList &encouragement()
{
    static const QStringList bank {
            QStringLiteral("You're doing great! Every small step counts on your wellness journey."),
            QStringLiteral("Remember, it's okay to not be okay. You're stronger than you think."),
            QStringLiteral("Take things one day at a time. You've got this!"),
            QStringLiteral("Your mental health matters. Keep prioritizing your wellbeing."),
            QStringLiteral("Progress isn't always linear. Be patient and kind with yourself."),
            QStringLiteral("You've overcome challenges before, and you'll overcome this one too."),
            QStringLiteral("Small victories are still victories. Celebrate your progress!"),
            QStringLiteral("You're not alone in this journey. I'm here to support you."),
            QStringLiteral("Every conversation we have shows your commitment to your mental health."),
            QStringLiteral("Your courage in seeking support is inspiring. Keep going!")};
    return bank;
}
namespace follow_up {
// Each single question below replaces a whole question list when the call's topics hold one exact
// word; this one is for an anxiety message with "work".
QString anxietyAboutWork()
{
    return QStringLiteral("Is the anxiety related to work stress, or is it something else?");
}
// For an anxiety message with "relationship" among the topics, checked only after "work" is
// absent.
QString anxietyAboutRelationships()
{
    return QStringLiteral("Are your relationships contributing to this anxiety?");
}
// For a depression message with "sleep" among the topics.
QString depressionAboutSleep()
{
    return QStringLiteral("How has your sleep been affecting your mood?");
}
// For a stress message with "work" among the topics.
QString stressAboutWork()
{
    return QStringLiteral("What specific work situations are causing the most stress?");
}
// For a sleep message with "anxiety" among the topics.
QString sleepAboutAnxiety()
{
    return QStringLiteral("Do you find that anxiety keeps you up at night?");
}
// For an anxiety message whose topics hold neither "work" nor "relationship"; the random draw
// indexes this list, so reordering changes which question a given draw yields.
const QStringList &anxietyQuestions()
{
    static const QStringList questions {
            QStringLiteral("What usually helps you feel calmer when anxiety strikes?"),
            QStringLiteral("Is there a specific situation that's triggering this anxiety?"),
            QStringLiteral("Have you noticed any patterns in when your anxiety gets worse?")};
    return questions;
}
// For a depression message without "sleep" among the topics.
const QStringList &depressionQuestions()
{
    static const QStringList questions {
            QStringLiteral("What's been helping you get through the difficult days?"),
            QStringLiteral("Have you been able to talk to anyone else about how you're feeling?"),
            QStringLiteral("What does a good day look like for you right now?")};
    return questions;
}
// For a stress message without "work" among the topics.
const QStringList &stressQuestions()
{
    static const QStringList questions {
            QStringLiteral("What would help you feel less overwhelmed right now?"),
            QStringLiteral("Are there any stress management techniques you've tried before?"),
            QStringLiteral("What's the biggest source of stress in your life right now?")};
    return questions;
}
// For a sleep message without "anxiety" among the topics.
const QStringList &sleepQuestions()
{
    static const QStringList questions {QStringLiteral("What's your bedtime routine like right now?"),
            QStringLiteral("Have you noticed what helps or hurts your sleep?"),
            QStringLiteral("How many hours of sleep are you getting on average?")};
    return questions;
}
// For a general message whose call has fewer than two topics and no "primary" feeling, reached
// when there is exactly one topic or an emotional state without that entry.
const QStringList &openQuestions()
{
    static const QStringList questions {
            QStringLiteral("Can you tell me more about what's been on your mind?"),
            QStringLiteral("What's been the hardest part about this for you?"),
            QStringLiteral("How have you been coping with this?")};
    return questions;
}
// The topic is inserted verbatim after "the": "work" gives "How is the work affecting you right
// now?". The caller passes the newest of at least two topics.
QString aboutTopic(const QString &topic)
{
    return QStringLiteral("How is the ") + topic + QStringLiteral(" affecting you right now?");
}

// Inserts the "primary" value of the emotional state verbatim: "anxious" gives "How long have you
// been feeling anxious?".
QString howLongFeeling(const QString &feeling)
{
    return QStringLiteral("How long have you been feeling ") + feeling + QStringLiteral("?");
}

} // namespace follow_up

QString memoryPrefix(const QStringList &earlierTopics)
{
    return QStringLiteral("I remember we talked about ") + earlierTopics.join(QStringLiteral(", "))
            + QStringLiteral(" earlier. ");
}
const std::vector<TopicReply> &generalTopics()
{
    static const std::vector<TopicReply> topics {
            {{QStringLiteral("math"), QStringLiteral("calculate"), QStringLiteral("equation")},
                    QStringLiteral(
                            "I'd be happy to help with math! However, as your wellness companion, I'm "
                            "primarily focused on mental health and emotional support. For complex math "
                            "problems, I'd recommend using a dedicated math app or calculator. Is there "
                            "something related to your mental wellness I can help with instead?")},
            {{QStringLiteral("weather"), QStringLiteral("rain"), QStringLiteral("sunny")},
                    QStringLiteral("I don't have access to current weather data, but I can help you with how "
                                   "weather affects your mood and mental health! Seasonal affective disorder "
                                   "and weather-related mood changes are real concerns. How is the weather "
                                   "impacting your emotional state today?")},
            {{QStringLiteral("computer"), QStringLiteral("phone"), QStringLiteral("app")},
                    QStringLiteral("Technology can be both helpful and stressful for mental health. Digital "
                                   "wellness is important - setting boundaries, taking breaks, and using "
                                   "tech mindfully can support your emotional wellbeing. Are you feeling "
                                   "overwhelmed by technology lately?")},
            {{QStringLiteral("health"), QStringLiteral("doctor"), QStringLiteral("medical")},
                    QStringLiteral("While I can't provide medical advice, I can support your mental health "
                                   "journey and help you manage stress, anxiety, and emotional wellbeing. If "
                                   "you're experiencing physical symptoms, please consult with a healthcare "
                                   "professional. How is your mental health today?")},
            {{QStringLiteral("work"), QStringLiteral("job"), QStringLiteral("career")},
                    QStringLiteral("Work-life balance is crucial for mental health. Work stress can "
                                   "significantly impact your emotional wellbeing. Are you feeling "
                                   "overwhelmed at work? I can help you develop strategies for managing "
                                   "work-related stress and maintaining healthy boundaries.")},
            {{QStringLiteral("relationship"), QStringLiteral("friend"), QStringLiteral("family"),
                     QStringLiteral("partner")},
                    QStringLiteral(
                            "Relationships play a vital role in our mental health and emotional wellbeing. "
                            "Healthy connections with others can provide support, while toxic relationships "
                            "can cause stress and anxiety. What's going on with your relationships? I'm here "
                            "to listen and help you navigate these challenges.")},
    };
    return topics;
}

// Returned unchanged by getTopicSuggestions(); these titles are offered to the user and take no
// part in matching messages here.
const QStringList &topicSuggestions()
{
    static const QStringList titles {QStringLiteral("How to manage anxiety"),
            QStringLiteral("Building resilience"), QStringLiteral("Mindfulness techniques"),
            QStringLiteral("Sleep and mental health"), QStringLiteral("Building healthy habits"),
            QStringLiteral("Coping with stress"), QStringLiteral("Self-care strategies"),
            QStringLiteral("Emotional regulation")};
    return titles;
}

} // namespace vovedi::reply_banks
