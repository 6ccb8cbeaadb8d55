#pragma once

#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "VideoDownloaderModel.h"
#include "VideoPasteboard.h"
#include "VideoSleepAssertion.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace tavrin::test {

// Counts idle inhibitions; can be told to refuse them.
class FakeIdleInhibitor final : public VideoIdleInhibitor {
public:
    FakeIdleInhibitor() : m_previous(VideoIdleInhibitor::setShared(this)) {}
    ~FakeIdleInhibitor() override { VideoIdleInhibitor::setShared(m_previous); }

    quint32 acquire(const QString &reason) override
    {
        ++attempts;
        lastReason = reason;
        if (refuse)
            return 0;
        ++held;
        return ++m_next;
    }
    void release(quint32 assertion) override
    {
        if (assertion != 0)
            --held;
    }

    int attempts = 0;
    int held = 0;
    bool refuse = false;
    QString lastReason;

private:
    VideoIdleInhibitor *m_previous;
    quint32 m_next = 0;
};

// A clipboard the test writes to; each write is one change.
class FakePasteboard final : public VideoPasteboard {
public:
    qint64 changeCount() const override { return m_count; }
    std::optional<QString> string() const override { return m_text; }
    void copy(const std::optional<QString> &text)
    {
        m_text = text;
        ++m_count;
    }

private:
    std::optional<QString> m_text;
    qint64 m_count = 0;
};

// An isolated home with its own settings file; models made here never reach the real user's files.
struct ModelFixture {
    TestEnvironment environment;
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(environment.path("settings.json"));
    QString jar = environment.path("jar/cookies.txt");

    std::unique_ptr<VideoDownloaderModel> model(bool isProbe = false)
    {
        return std::make_unique<VideoDownloaderModel>(store.get(), std::nullopt, jar, nullptr, isProbe);
    }
    // The settings as they read back after a restart.
    void restartStore()
    {
        store->flush();
        store = std::make_unique<SettingsStore>(environment.path("settings.json"));
    }
    void writeJar(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(jar).absolutePath());
        QFile file(jar);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

} // namespace tavrin::test
