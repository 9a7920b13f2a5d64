/*
 * Shows a modal message box whose icon, title and buttons follow the kind, and turns the button
 * that closed it into a bool.
 */
#include "libs/encoder/EncoderMessages.h"

#include <QMessageBox>

bool ShowEncoderMessage(QWidget* parent, TEncoderMessage kind, const QString& text)
{
    QMessageBox box(parent);
    box.setText(text);
    switch (kind) {
    case TEncoderMessage::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Warning"));
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TEncoderMessage::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("Error"));
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TEncoderMessage::Question:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Confirm"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No); // taking doubtful text is the choice to make on purpose
        break;
    }
    // Escape counts as No in a question and so gives false, but where OK is the only button it
    // counts as OK and gives true.
    const int answer = box.exec();
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}
