/*
 * Offers two closing choices as check boxes whose values live in the wizard: a toggle writes the
 * wizard's flag, and entering the page copies the flags back into the boxes. On Finish the print
 * is saved first if asked; then the wizard either closes or stays open for a queued restart.
 */
#include "plakora/ui/finish_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "plakora/ui/printer_wizard.h"

namespace plakora {

CFinishPage::CFinishPage(CPrinterWizard& wizard) : wizard_(wizard) {
    setObjectName(QStringLiteral("d160"));
    setTitle(QStringLiteral("Your print is done"));
    auto* text = new QLabel(QStringLiteral("The images went to the printer. What next?"), this);
    text->setWordWrap(true);
    startOver_ = new QCheckBox(QStringLiteral("&Start a new print after Finish"), this);
    startOver_->setObjectName(QStringLiteral("c1049"));
    save_ = new QCheckBox(QStringLiteral("&Keep this print among the last prints"), this);
    save_->setObjectName(QStringLiteral("c1048"));
    connect(startOver_, &QCheckBox::toggled, this, [this](bool on) { wizard_.startOver = on; });
    connect(save_, &QCheckBox::toggled, this, [this](bool on) { wizard_.savePrint = on; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(save_);
    layout->addWidget(startOver_);
}

void CFinishPage::initializePage() {
    wizard_.setWindowTitle(wizard_.titleText());
    startOver_->setChecked(wizard_.startOver);
    save_->setChecked(wizard_.savePrint);
}

bool CFinishPage::validatePage() {
    // Saving comes before the restart is queued, while the print is still the current one.
    if (wizard_.savePrint) {
        wizard_.savePrintProject();
    }
    if (wizard_.startOver) {
        // After this handler returns, so the wizard is not mid-finish.
        QTimer::singleShot(0, &wizard_, [w = &wizard_] { w->startOverNow(); });
        // False makes QWizard refuse to finish, so the window is still open when the timer fires.
        return false;
    }
    return true;
}

} // namespace plakora
