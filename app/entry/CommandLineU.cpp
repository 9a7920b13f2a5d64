/*
 * Turns the program's arguments into what the start needs and keeps the automation class's
 * registry entries. ParseProgramArguments first drops the toolkit's options, then sorts the rest
 * into a registration request and ordinary arguments. DecideStart uses the number of arguments and
 * the user's setting to choose between starting and handing over to a running program.
 * RegisterAutomationServer and UnregisterAutomationServer write and remove the entries under the
 * classes root, both built from the same constants so that they name the same keys.
 */
#include "app/entry/CommandLineU.h"

#include "core/settings/SettingsRowsU.h"
#include "platform/registry/Registry.h"

namespace {

// The automation class the program serves, its name and description.
const QString kPortClsid = QStringLiteral("{DE6B0A2D-5200-443E-B277-F52765DFDC4B}");
const QString kPortProgId = QStringLiteral("Orvanta.BrnExtensionPort");
const QString kPortDescription = QStringLiteral("BrnExtensionPort Object");

// The toolkit's options, with and without a value after them.
const QStringList kOptionsWithValue = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"), QStringLiteral("title"),          QStringLiteral("qwindowicon"),
    QStringLiteral("icon"),     QStringLiteral("session"),            QStringLiteral("display"),
    QStringLiteral("name"),     QStringLiteral("style"),              QStringLiteral("stylesheet"),
};
const QStringList kOptionsAlone = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("testability"), QStringLiteral("sync"),
};

} // namespace

TAutomationSwitch AutomationSwitchOf(const QString& argument)
{
    QString name;
    // "--" is tested before the single dash; the other way round "--automation" would leave
    // "-automation", which matches no switch.
    if (argument.startsWith(QStringLiteral("--")))
        name = argument.mid(2);
    else if (argument.startsWith(u'-') || argument.startsWith(u'/'))
        name = argument.mid(1);
    else
        return TAutomationSwitch::None;
    if (name.compare(QStringLiteral("REGSERVER"), Qt::CaseInsensitive) == 0)
        return TAutomationSwitch::RegServer;
    if (name.compare(QStringLiteral("UNREGSERVER"), Qt::CaseInsensitive) == 0)
        return TAutomationSwitch::UnregServer;
    if (name.compare(QStringLiteral("AUTOMATION"), Qt::CaseInsensitive) == 0)
        return TAutomationSwitch::Automation;
    if (name.compare(QStringLiteral("EMBEDDING"), Qt::CaseInsensitive) == 0)
        return TAutomationSwitch::Embedding;
    return TAutomationSwitch::None;
}

QStringList WithoutToolkitOptions(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString option;
        if (argument.startsWith(QStringLiteral("--")))
            option = argument.mid(2);
        else if (argument.startsWith(u'-'))
            option = argument.mid(1);
        // An argument without a leading dash leaves option empty, which is in neither list, so it
        // is kept. For "-style fusion a.txt" the option and "fusion" are both dropped and "a.txt"
        // stays. When the option is the last argument, the extra step just ends the loop.
        if (kOptionsWithValue.contains(option)) {
            ++i; // its value
            continue;
        }
        // With the value attached, as in "-style=fusion", a single argument is dropped and the
        // next one is left alone.
        if (kOptionsAlone.contains(option) || option.startsWith(QStringLiteral("style=")) ||
            option.startsWith(QStringLiteral("stylesheet=")) || option.startsWith(QStringLiteral("qmljsdebugger=")))
            continue;
        kept << argument;
    }
    return kept;
}

QStringList WithoutAutomationSwitches(const QStringList& arguments)
{
    QStringList kept;
    for (const QString& argument : arguments)
        if (AutomationSwitchOf(argument) == TAutomationSwitch::None)
            kept << argument;
    return kept;
}

TCommandLine ParseProgramArguments(const QStringList& arguments)
{
    TCommandLine line;
    // The toolkit's options go first, together with their values: in "-title /automation" the
    // second word is a title and must not be read as a switch.
    for (const QString& argument : WithoutToolkitOptions(arguments)) {
        const TAutomationSwitch which = AutomationSwitchOf(argument);
        // When both registration switches are given, the last one wins. Automation and Embedding
        // are left out of Arguments too, but set nothing here.
        if (which == TAutomationSwitch::RegServer || which == TAutomationSwitch::UnregServer)
            line.Registration = which;
        if (which == TAutomationSwitch::None)
            line.Arguments << argument;
    }
    return line;
}

TStartDecision DecideStart(bool otherRuns, int argumentCount, bool allowMultipleInstances)
{
    if (!otherRuns)
        return TStartDecision::Start;
    // Arguments go to the running program even when several instances are allowed; that setting
    // counts only for a start without arguments.
    if (argumentCount > 0)
        return TStartDecision::HandOff;
    return allowMultipleInstances ? TStartDecision::Start : TStartDecision::HandOff;
}

bool ReadAllowMultipleInstances()
{
    TRegistry registry;
    // A missing key and a missing value both give false, so a second instance has to be allowed
    // explicitly.
    if (!registry.OpenKeyReadOnly(kProductKey + QStringLiteral("Application\\GeneralPreferences")))
        return false;
    return registry.ReadBool(QStringLiteral("AllowMultipleInstances")).value_or(false);
}

bool RegisterAutomationServer(const QString& programPath)
{
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    const QString classKey = QStringLiteral("\\CLSID\\") + kPortClsid;
    // Each step runs only if the ones before it succeeded, and ok ends up false after the first
    // failure. Keys written until then stay. The class id's key names the ProgID and the ProgID's
    // key names the class id, so either can be found from the other.
    bool ok = registry.OpenKey(classKey, true) && registry.WriteString(QString(), kPortDescription);
    ok = ok && registry.OpenKey(classKey + QStringLiteral("\\ProgID"), true) &&
         registry.WriteString(QString(), kPortProgId);
    ok = ok && registry.OpenKey(classKey + QStringLiteral("\\LocalServer32"), true) &&
         registry.WriteString(QString(), programPath);
    ok = ok && registry.OpenKey(u'\\' + kPortProgId, true) && registry.WriteString(QString(), kPortDescription);
    ok = ok && registry.OpenKey(u'\\' + kPortProgId + QStringLiteral("\\CLSID"), true) &&
         registry.WriteString(QString(), kPortClsid);
    return ok;
}

bool UnregisterAutomationServer()
{
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    registry.DeleteKey(QStringLiteral("\\CLSID\\") + kPortClsid);
    registry.DeleteKey(u'\\' + kPortProgId);
    // The result comes from whether the keys are gone, not from the deletions, so unregistering a
    // class that was never registered succeeds as well.
    return !registry.KeyExists(QStringLiteral("\\CLSID\\") + kPortClsid) && !registry.KeyExists(u'\\' + kPortProgId);
}
