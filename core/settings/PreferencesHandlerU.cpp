/*
 * Publishes the members of the one TPreferencesHandler through three global pointers for its
 * lifetime, so a second handler alive at the same time trips the assertion in debug builds.
 */
#include "core/settings/PreferencesHandlerU.h"

#include <QtGlobal>

TGeneralPersistent* GeneralPrefs = nullptr;
TInternetPersistent* InternetPrefs = nullptr;
TPathsPersistent* PathsPrefs = nullptr;

TPreferencesHandler::TPreferencesHandler()
{
    Q_ASSERT_X(!GeneralPrefs, "TPreferencesHandler", "the preference holders exist already");
    GeneralPrefs = &m_general;
    InternetPrefs = &m_internet;
    PathsPrefs = &m_paths;
}

TPreferencesHandler::~TPreferencesHandler()
{
    PathsPrefs = nullptr;
    InternetPrefs = nullptr;
    GeneralPrefs = nullptr;
}
