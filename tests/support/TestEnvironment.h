#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace tavrin::test {

// Gives the current test process a fresh, empty home: HOME and the XDG base-directory variables
// point into a temporary folder for the object's lifetime, so nothing a test runs reads or writes the
// real user's files. Proxy variables are cleared too, so loopback traffic never goes through a proxy.
// Create it first thing (e.g. as a member of the test class); the destructor puts everything back.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString home() const { return m_dir.path(); }
    // Absolute path of relative inside the temporary home.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // tests/support/fake-yt-dlp ($TAVRIN_FAKE_YT_DLP, else the copy in the source tree).
    static QString fakeYtDlp();
    // The installed yt-dlp and ffmpeg found on PATH (empty when missing).
    static QString realYtDlp();
    static QString ffmpeg();

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved; // variables we changed that had a value before
    QList<QByteArray> m_wasUnset;                 // variables we set that had none
};

} // namespace tavrin::test
