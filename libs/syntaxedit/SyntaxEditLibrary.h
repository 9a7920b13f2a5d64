#pragma once

// The library's own services: the editor preferences, logger, document-class
// stores, settings store and highlighting manager that the module builds of
// the shared units need, made on the first request for a class object (never
// by a static initialiser), and the one editor form every object shares.

#include "platform/com/ComTypes.h"

#include <functional>
#include <memory>

class ISyntaxBackChannel;
class TSyntaxForm;

// Makes the services once; an error result (with its message as error info)
// when the logger cannot set up its files, which makes the editor unavailable.
HRESULT SyntaxEditLibraryInit() noexcept;
bool SyntaxEditLibraryReady();

// The library's form, made on first use; throws when it cannot be made.
TSyntaxForm& SyntaxEditLibraryForm();
TSyntaxForm* SyntaxEditLibraryFormIfMade();
void FreeSyntaxEditLibraryForm();

// Frees the form, then the services; run before the application ends.
void SyntaxEditLibraryShutdown() noexcept;
