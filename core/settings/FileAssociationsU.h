#pragma once

#include <QString>
#include <QStringList>

// File associations on two layers. The record in the classes root
// (classes.reg) keeps, per extension, what the program wrote: ".ext" names the
// ProgID "Orvanta.ext", which holds the description, the icon, the open
// command and the hand-over verb. The desktop layer makes the program the
// user's default for the extension's MIME type. The registering and
// unregistering themselves are TRegistryHandler's RegisterFileType and
// UnregisterFileType; these are their shared pieces.

// An extension that may reach either layer: an optional dot and 1-16 of
// A-Z, a-z, 0-9, "_", "+", "-", or the pseudo-extension "ascii". Anything else
// would become a key path, a file name or a glob of the user's choosing.
bool IsValidAssociationExtension(const QString& ext);

// The extensions, in lower case without the dot, that an extension stands for:
// "ascii" is nfo, diz and 1st; an invalid one stands for none.
QStringList AssociationMembers(const QString& ext);

// The ProgID, description ("" for the members of "ascii") and icon index.
QString AssociationProgId(const QString& member);
QString AssociationDescription(const QString& member, bool fromAscii);
int AssociationIconIndex(const QString& member);

// The MIME type the desktop knows for the extension, or our own
// "text/x-orvanta-<ext>" when it knows none.
QString AssociationMimeType(const QString& member);
bool IsOwnAssociationMimeType(const QString& mimeType);

// The extensions of a family as SetFamilyAssociation registers or unregisters
// them; empty for a family not in the table (names compared exactly).
QStringList FamilyExtensions(const QString& family, bool doRegister);
// The family names in the table's order.
QStringList AssociationFamilies();

// Whether to run update-mime-database and update-desktop-database after a
// change (tests that look only at the record switch them off).
void SetDesktopDatabaseUpdates(bool enabled);

// Holds the database updates back until the outermost batch ends, so that
// a family or a page of associations runs them once.
class TAssociationBatch
{
public:
    TAssociationBatch();
    ~TAssociationBatch();
    TAssociationBatch(const TAssociationBatch&) = delete;
    TAssociationBatch& operator=(const TAssociationBatch&) = delete;
};
