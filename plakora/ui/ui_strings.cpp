/*
 * Maps the ids of UiStringId to fixed English texts through one switch. Texts with place markers
 * are returned unfilled, so inserting the values is the caller's task.
 */
#include "plakora/ui/ui_strings.h"

namespace plakora {

QString uiString(int id) {
    switch (id) {
    case kStrAboutMenu: return QStringLiteral("&About Plakora Pro...");
    case kStrWizardCaption: return QStringLiteral("Quorvelle Plakora v2.0 Pro");
    case kStrNextButton: return QStringLiteral("Next >");
    case kStrChooseFolder: return QStringLiteral("Choose a folder");
    case kStrNoFiles: return QStringLiteral("No files to print");
    case kStrOneFile: return QStringLiteral("1 file to print");
    // The marker is the whole of %1!d!, not Qt's plain %1: arg(5) would give "5!d! files to
    // print".
    case kStrFiles: return QStringLiteral("%1!d! files to print");
    case kStrSupportMail:
        // Already URL-encoded. Do not pass it through arg(), which would take %20 for a place
        // marker.
        return QStringLiteral(
            "mailto:support@quorvelle.example?subject=Question%20on%20Plakora%20Pro");
    case kStrSupportSmtp: return QStringLiteral("SMTP:support@quorvelle.example");
    case kStrSupportAddress: return QStringLiteral("support@quorvelle.example");
    case kStrSupportSubject: return QStringLiteral("Question on Plakora Pro");
    case kStrSupportPage: return QStringLiteral("https://quorvelle.example/plakora/support");
    case kStrStep1Failed: return QStringLiteral("Error loading step1 image");
    case kStrStep2Failed: return QStringLiteral("Error loading step2 image");
    // Ends in a blank, unlike kStrWizardCaption, so the two do not compare equal.
    case kStrWizardTitle: return QStringLiteral("Quorvelle Plakora v2.0 Pro ");
    case kStrNoMailProgram:
        return QStringLiteral("No mail program is set up on this computer. Please write to %1 "
                              "with the subject \"%2\".");
    case kStrHelpMissing: return QStringLiteral("The help page %1 is not installed.");
    // An unknown id gives a null string, not an error.
    default: return {};
    }
}

} // namespace plakora
