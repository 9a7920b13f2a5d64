// The preferences command: the dialog library's preferences dialog on a page,
// or the spell checker's options.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "syntax/manager/BrnSpeller.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace {

using enum TEventId;

constexpr int kSpellCheckerPage = 7;

// The speller's own options, one box each; OK keeps them in the speller's
// settings. True when they were changed.
bool ShowSpellerOptions(TBrnSpellChecker& speller)
{
    const std::pair<unsigned, const char*> options[] = {
        {soUpcase, "Ignore words in UPPERCASE"},
        {soNumbers, "Ignore words with numbers"},
        {soHTML, "Ignore HTML tags"},
        {soInternet, "Ignore Internet and e-mail addresses"},
        {soQuoted, "Ignore quoted lines"},
        {soAbbreviations, "Allow abbreviations"},
        {soPrimaryOnly, "Suggest from main dictionary only"},
        {soRepeated, "Report repeated words"},
        {soDUalCaps, "Report DOuble CApitals"},
    };
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("SpellerOptionsForm"));
    dialog.setWindowTitle(QStringLiteral("Spelling Options"));
    auto* layout = new QVBoxLayout(&dialog);
    const unsigned current = speller.Options();
    std::vector<std::pair<unsigned, QCheckBox*>> boxes;
    for (const auto& [bit, caption] : options) {
        if (!(speller.ConfigAvailableOptions & bit))
            continue;
        auto* box = new QCheckBox(QString::fromLatin1(caption));
        box->setChecked(current & bit);
        layout->addWidget(box);
        boxes.emplace_back(bit, box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    unsigned chosen = current;
    for (const auto& [bit, box] : boxes)
        chosen = box->isChecked() ? (chosen | bit) : (chosen & ~bit);
    speller.SetOptions(chosen);
    return true;
}

// 151: J1 is the page; 7 the spell checker, a negative page the first.
int ShowPreferences(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    if (a.J1 == kSpellCheckerPage) {
        if (!BrnHilitManager || !BrnHilitManager->Speller)
            return 0;
        ShowSpellerOptions(*BrnHilitManager->Speller);
        // Live spelling marks its words again under the options now in force.
        if (TBrnCustomMemo* editor = ActiveMemo(d)) {
            const auto& live =
                editor->MemoKind == mkAnsi ? BrnHilitManager->LiveSpellAnsi : BrnHilitManager->LiveSpell;
            if (live && live->Active())
                editor->ReApplyKeywords();
        }
        return 0;
    }
    // The dialog library reads the preferences from the registry: it must
    // see the values in use, also those set outside it, which its OK and the
    // program's reload would otherwise put back.
    StorePreferencesInUse(TPrefsInUse::EditorAndGeneral);
    const int page = a.J1 < 0 ? 0 : a.J1;
    if (TExtensionManagerFrm* manager = ExtensionManagerFrm())
        manager->ShowGUIForm(2, page);
    return 0;
}

} // namespace

void RegisterPreferenceCommands(TCommandTable& table) { table.AddMain(evShowPreferences, ShowPreferences); }
