/*
 * Runs the current test case again in a fresh copy of the test program and reports its verdict;
 * the environment marker tells the parent and the child apart.
 */
#include "ChildCase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

bool RanInChild(const char *marker, const QString &value, const QProcessEnvironment &extra, int timeoutMs)
{
    if (qEnvironmentVariableIsSet(marker))
        return false;
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += u':' + QString::fromUtf8(QTest::currentDataTag());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QString::fromLatin1(marker), value);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The only argument is the function name, with the data tag after a colon, so QTest runs just
    // that one case in the child.
    child.start(QCoreApplication::applicationFilePath(), {name});
    const bool finished = child.waitForFinished(timeoutMs);
    const QByteArray out = child.readAll();
    // A timeout, a crash or a non-zero exit fails the case, with the merged output as the message.
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTest::qFail(out.constData(), __FILE__, __LINE__);
    return true;
}
