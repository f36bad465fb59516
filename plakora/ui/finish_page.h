// The wizard's last step: keep the print among the last prints, and start a
// new print instead of closing. Both choices are the wizard's, so they keep
// their values while the user moves between pages.
#pragma once

#include <QWizardPage>

class QCheckBox;

namespace plakora {

class CPrinterWizard;

class CFinishPage : public QWizardPage {
    Q_OBJECT
public:
    explicit CFinishPage(CPrinterWizard& wizard);

    void initializePage() override;
    // Saves the print when asked; starting over keeps the wizard open.
    bool validatePage() override;

private:
    CPrinterWizard& wizard_;
    QCheckBox* startOver_;
    QCheckBox* save_;
};

} // namespace plakora
