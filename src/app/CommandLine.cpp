#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>
#include <unistd.h>

#include "playback/GivenItems.h"

QStringList ArgumentTexts(int argc, char **argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i) {
        QByteArray bytes(argv[i]);
        // The first argument is the program's own name and never an item, so it is kept as text
        // even when its bytes are not UTF-8.
        if (i == 0 || bytes.isValidUtf8()) {
            texts << QString::fromUtf8(bytes);
            continue;
        }
        // A relative name is made absolute from the current folder; if getcwd fails, it stays
        // relative.
        if (!bytes.startsWith('/')) {
            char folder[4096];
            if (::getcwd(folder, sizeof folder))
                bytes = QByteArray(folder) + '/' + bytes;
        }
        // Percent-encoding keeps '/' and turns every byte outside unreserved ASCII into %XX, so
        // the Latin-1 conversion loses nothing: the bytes "a", 0xFF give "a%FF".
        texts << QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
    }
    return texts;
}

namespace {

QString HelpText()
{
    return QStringLiteral(
        "用法：veko [选项] [文件或地址...]\n"
        "Veko播放器：播放本地媒体文件和网络地址。\n"
        "\n"
        "选项：\n"
        "  -h, --help     显示本帮助后退出。\n"
        "  -v, --version  显示版本号后退出。\n"
        "\n"
        "参数：\n"
        "  文件或地址     要播放的文件、file:// 地址或网络地址；第一项立即播放，全部加入播放列表。\n");
}

} // namespace

CommandLine ReadCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform xcb"); the reader
    // runs before the window system takes them out, so it knows them too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared with a value name, so "-platform xcb" consumes "xcb" instead of leaving it as an
    // item to play.
    for (const char *name :
        {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
            "session", "display", "geometry", "title", "name", "visual", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Help and version are options of our own: Qt's built-in ones describe
    // themselves, and the help, in English.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption helpAll(QStringLiteral("help-all"));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({help, helpAll, version});

    CommandLine result;
    // Fails on an unknown option or one without its value; a one-letter name is shown with "-", a
    // longer one with "--".
    if (!parser.parse(arguments)) {
        QTextStream err(stderr);
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = unknown.constFirst();
            err << QStringLiteral("veko：未知的选项“%1%2”。").arg(name.size() == 1 ? "-" : "--", name);
        } else {
            err << QStringLiteral("veko：选项缺少它的值。");
        }
        err << "\n\n" << HelpText();
        result.ExitCode = 2;
        return result;
    }
    // "--help-all" prints the same text as "--help".
    if (parser.isSet(help) || parser.isSet(helpAll)) {
        QTextStream(stdout) << HelpText();
        result.ExitCode = 0;
        return result;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << QStringLiteral("Veko播放器 版本 ") << QCoreApplication::applicationVersion() << '\n';
        result.ExitCode = 0;
        return result;
    }
    for (const QString &item : parser.positionalArguments()) {
        if (item.isEmpty())
            continue;
        // A relative path means this process's current folder, which the
        // player that may take the items over does not share.
        const QString path = LocalPathOfItem(item);
        // An empty result means the item names no local path, so it is kept as given (an address
        // or URL).
        result.Items.append(path.isEmpty() ? item : path);
    }
    return result;
}
