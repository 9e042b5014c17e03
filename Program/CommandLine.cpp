/*
 * Handles the command line before the application object exists. The arguments are decoded from
 * the local 8-bit encoding, and Qt's own options and their values are removed so that
 * QCommandLineParser does not reject them. The parser then accepts only help and version.
 * HandleCommandLine returns 0 after printing help or version, 1 when standard output cannot be
 * written, and UsageStatus with a one-line reason on stderr. nullopt lets the program go on.
 */
#include "Program/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vigil {

namespace {

const QString ProgramName = QStringLiteral("vigil");

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    // Index 0 is the program's path; it is kept so the parser sees the usual layout.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The options that QApplication takes itself, with one dash or two. Most
// take their value as the next argument; "=" joins it to a few.
struct QtOption {
    const char* name;
    bool takesValue;
    bool joinsValue;
};

// takesValue means the value follows as its own argument unless it is joined; joinsValue means the
// name=value form is also accepted.
constexpr QtOption QtOptions[] = {
    {"platform", true, false},        {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},          {"qwindowgeometry", true, false},    {"geometry", true, false},
    {"qwindowicon", true, false},     {"icon", true, false},               {"qwindowtitle", true, false},
    {"title", true, false},           {"display", true, false},            {"name", true, false},
    {"session", true, false},         {"style", true, true},               {"stylesheet", true, true},
    {"reverse", false, false},        {"widgetcount", false, false},       {"nograb", false, false},
    {"dograb", false, false},
};

const QtOption* FindQtOption(const QString& argument, bool& joined)
{
    if (!argument.startsWith(QLatin1Char('-'))) return nullptr;
    // Both dash forms match, so "-style x" and "--style=x" are both recognised.
    const QString word = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const QtOption& option : QtOptions) {
        const QString name = QLatin1String(option.name);
        // joined is rewritten for every option tried, so after a match it holds that option's
        // answer.
        joined = option.joinsValue && word.startsWith(name + QLatin1Char('='));
        if (word == name || joined) return &option;
    }
    return nullptr;
}

// Takes Qt's own options and their values out of the arguments: they go
// on to the application object. Gives the reason when a value is missing.
std::optional<QString> TakeOutQtOptions(QStringList& arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        bool joined = false;
        // Argument 0 is never treated as an option.
        const QtOption* option = i > 0 ? FindQtOption(arguments[i], joined) : nullptr;
        // For an option that takes a value, ++i skips that value. If there is none, the option is
        // the last argument, which the message names.
        if (!option)
            rest << arguments[i];
        else if (option->takesValue && !joined && ++i == arguments.size())
            return QStringLiteral("Missing value after '%1'.").arg(arguments.last());
    }
    arguments = rest;
    return std::nullopt;
}

QString HelpText(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    // Without an application object the parser cannot know the program's name.
    text.replace(QStringLiteral("<executable_name>"), ProgramName);
    return text;
}

int Print(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Status 0 needs both the write and the flush to succeed; e.g. a closed pipe gives 1 and a
    // message on stderr.
    if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == std::size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "vigil: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

int Usage(const QString& reason)
{
    const QString line = ProgramName + QStringLiteral(": ") + reason +
                         QStringLiteral(" Usage: vigil [--help | --version]\n");
    std::fputs(line.toLocal8Bit().constData(), stderr);
    return UsageStatus;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Watches whether servers, switches and routers are alive: one ICMP echo\n"
        "request per tick to the next host of its table, round robin. Vigil keeps\n"
        "Vigil.lst, Vigil.cfg and Vigil.his in the directory it is started in.\n"
        "See vigil(1)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and end."));
    parser.addOption(help);
    parser.addOption(version);

    QStringList arguments = Arguments(argc, argv);
    // Qt's options are taken out first, and a missing value ends the program here, before parsing.
    if (const auto missing = TakeOutQtOptions(arguments)) return Usage(*missing);
    if (!parser.parse(arguments)) return Usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Usage(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    // Help wins when both help and version are given.
    if (parser.isSet(help)) return Print(HelpText(parser));
    if (parser.isSet(version)) return Print(ProgramName + QStringLiteral(" " VIGIL_VERSION "\n"));
    return std::nullopt;
}

}  // namespace vigil
