// Starts the program on a real X server (run it under xvfb-run) with a
// program folder of its own: the built brnTools.so in System/, and in
// Extensions/ the test extension and the test hex control with their button
// pictures. The extensions are listed in the registry and loaded, the hex
// button is clicked, and a picture of the screen showing the "Extension Bar"
// and the docked hex panel goes to the file named by ORVANTA_SHOT_FILE.

#include "app/entry/AppServices.h"
#include "app/entry/ProgramEntry.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/SettingsRowsU.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "platform/ui/BarManager.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void LoadExtensions(TBrnMainForm& window, const QString& program)
{
    CoRegisterServer(program + QStringLiteral("/Extensions/OvTestExtension.so"));
    CoRegisterServer(program + QStringLiteral("/Extensions/brnHexEditor.ocx"));
    TRegistry registry;
    registry.OpenKey(kProductKey + QStringLiteral("Extensions"), true);
    registry.WriteString(QStringLiteral("1"), QStringLiteral("Brn_HexEdit"));
    registry.WriteString(QStringLiteral("2"), QStringLiteral("OvTest.Extension"));
    if (GeneralPrefs)
        GeneralPrefs->ShowExtensionToolbar = true;
    TExtensionManagerFrm* manager = ExtensionManagerFrm();
    if (!manager)
        return;
    manager->LoadExtensionBar();
    for (QAction* button : manager->Buttons())
        if (button && button->property("extensionCaption").toString() == QStringLiteral("brnHexEdit"))
            window.Bars().Click(TBarManager::ItemName(button));
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    const QString program = folder.path();
    QDir(program).mkpath(QStringLiteral("System"));
    QDir(program).mkpath(QStringLiteral("Extensions"));
    QFile::copy(QStringLiteral(OV_BRNTOOLS_MODULE), program + QStringLiteral("/System/brnTools.so"));
    QFile::copy(QStringLiteral(OV_TEST_EXTENSION_MODULE), program + QStringLiteral("/Extensions/OvTestExtension.so"));
    QFile::copy(QStringLiteral(OV_TEST_HEX_MODULE), program + QStringLiteral("/Extensions/brnHexEditor.ocx"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 64));
    for (int i = 3; i < 13; ++i)
        picture.setPixelColor(i, i, Qt::white);
    picture.save(program + QStringLiteral("/Extensions/Brn_HEXEDIT_BMP.bmp"), "BMP");
    // The data a fresh data folder is seeded from stays the built program's.
    const QString built = qEnvironmentVariable("ORVANTA_PROGRAM_DIR");
    if (!built.isEmpty())
        QFile::link(QDir(built).filePath(QStringLiteral("data")), program + QStringLiteral("/data"));
    qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(program));

    TProgramHooks hooks;
    hooks.WindowReady = [program](TBrnMainForm& window) {
        window.move(0, 0);
        window.resize(960, 640);
        QTimer::singleShot(1500, &window, [&window, program] { LoadExtensions(window, program); });
        QTimer::singleShot(3000, &window, [&window] {
            const QString file = qEnvironmentVariable("ORVANTA_SHOT_FILE", QStringLiteral("extensions.png"));
            const bool saved = window.screen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    return OrvantaMain(argc, argv, hooks);
}
