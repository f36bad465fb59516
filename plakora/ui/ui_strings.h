// Texts of the wizard's windows that the print engine's string table does
// not hold.
#pragma once

#include <QString>

namespace plakora {

enum UiStringId : int {
    kStrAboutMenu = 101,     // "&About Plakora Pro..."
    kStrWizardCaption = 102, // "Quorvelle Plakora v2.0 Pro"
    kStrNextButton = 112,    // "Next >"
    kStrChooseFolder = 119,  // "Choose a folder"
    kStrNoFiles = 121,       // "No files to print"
    kStrOneFile = 122,       // "1 file to print"
    kStrFiles = 123,         // "%1!d! files to print"
    kStrSupportMail = 57351, // the "mailto:" link with the subject
    kStrSupportSmtp = 57352,
    kStrSupportAddress = 57353,
    kStrSupportSubject = 57354,
    kStrSupportPage = 57355,
    kStrStep1Failed = 57359,   // "Error loading step1 image"
    kStrStep2Failed = 57360,   // "Error loading step2 image"
    kStrWizardTitle = 57361,   // "Quorvelle Plakora v2.0 Pro "
    kStrNoMailProgram = 57420, // no mail program is set up
    kStrHelpMissing = 57421,   // a help page is not installed
};

QString uiString(int id);

} // namespace plakora
