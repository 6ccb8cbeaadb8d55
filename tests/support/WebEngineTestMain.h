#pragma once

// The main() of a test that loads real web pages: the application (a QGuiApplication unless the test asks
// for another kind) is prepared for the browser engine as the program prepares it (the engine's library is
// loaded on first use), and every host name it looks up resolves to 127.0.0.1, so a page of any site comes
// from a loopback fixture server. The rule goes to the engine as its own argument (in the environment flag it
// would be split at its spaces).

#include "BrowserEngine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QtTest>

namespace tavrin::test {

template <typename Test, typename Application = QGuiApplication>
int runWithLoopbackHosts(int argc, char **argv)
{
    BrowserEngine::prepareApplication();
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(argv[i]);
    arguments << "--webEngineArgs" << "--host-resolver-rules=MAP * 127.0.0.1";
    QList<char *> pointers;
    for (QByteArray &argument : arguments)
        pointers.append(argument.data());
    int count = int(pointers.size());
    Application application(count, pointers.data());
    BrowserEngine::prepareForPages();
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tavrin::test
