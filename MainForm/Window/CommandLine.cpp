/*
 * Parses the arguments before any application object exists. It returns the status to end with for
 * help, version or a usage error, and nothing when the program should go on. Help and version go
 * to standard output through Print; errors go to standard error through Usage.
 */
#include "MainForm/Window/CommandLine.h"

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
    // Each argument is decoded from the local 8-bit encoding; argv[0] stays first, where the
    // parser expects the program.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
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
    // Output counts as written only if every byte was written and the flush succeeded; a closed
    // pipe, for example, gives status 1 and errno's text on standard error.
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

    // Parse errors come first, then stray arguments, then help before version, so "--help
    // --version" prints only the help.
    if (!parser.parse(Arguments(argc, argv))) return Usage(parser.errorText());
    // Example: "vigil foo" prints "vigil: Unexpected argument 'foo'. Usage: vigil [--help |
    // --version]".
    if (!parser.positionalArguments().isEmpty())
        return Usage(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) return Print(HelpText(parser));
    // VIGIL_VERSION must expand to a string literal, joined to the others by the preprocessor.
    if (parser.isSet(version)) return Print(ProgramName + QStringLiteral(" " VIGIL_VERSION "\n"));
    return std::nullopt;
}

}  // namespace vigil
