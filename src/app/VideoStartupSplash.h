#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

class SettingsStore;

// The timing of the start-up root: every time the main window's content is built, a splash fades in
// (0.7 s; 0.2 s with reduce motion), holds 2.5 s and fades out (0.35 s) over the content, or over the
// first-launch introduction until that was finished or skipped once (hasCompletedOnboarding).
class VideoStartupSplash : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool splash READ splash NOTIFY splashChanged)
    Q_PROPERTY(bool revealed READ revealed NOTIFY revealedChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int revealDuration READ revealDuration NOTIFY reduceMotionChanged)
    Q_PROPERTY(int fadeOutDuration READ fadeOutDuration CONSTANT)
    Q_PROPERTY(qreal hiddenScale READ hiddenScale NOTIFY reduceMotionChanged)

public:
    static inline const QString CompletedKey = QStringLiteral("hasCompletedOnboarding");
    static constexpr int HoldMs = 2500;
    static constexpr int FadeOutMs = 350;

    // `store` null: the application's store.
    explicit VideoStartupSplash(QObject *parent = nullptr, SettingsStore *store = nullptr);

    bool splash() const { return m_splash; }
    bool revealed() const { return m_revealed; }
    bool completed() const;
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    int revealDuration() const { return m_reduceMotion ? 200 : 700; }
    int fadeOutDuration() const { return FadeOutMs; }
    // The splash's scale before it is revealed: it grows to full size unless motion is reduced.
    qreal hiddenScale() const { return m_reduceMotion ? 1.0 : 0.94; }

    // The splash task: reveal at once, hide after the hold. Stopped by cancel() or destruction.
    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();
    // The introduction's completion action: stores the fact, and the content takes its place.
    Q_INVOKABLE void complete();

signals:
    void splashChanged();
    void revealedChanged();
    void completedChanged();
    void reduceMotionChanged();

private:
    SettingsStore &store() const;

    QPointer<SettingsStore> m_store;
    QTimer m_hold;
    bool m_splash = true;
    bool m_revealed = false;
    bool m_reduceMotion = false;
};
