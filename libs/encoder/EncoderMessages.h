#pragma once

// The encoder's one way of showing a message box. The library shows its boxes
// itself (it links nothing of the program); this is the place to hand them to a
// shared dialogs service once the libraries have one.

#include <QString>

class QWidget;

enum class TEncoderMessage {
    Warning, // OK button
    Error, // OK button
    Question, // Yes and No buttons
};

// True for OK or Yes.
bool ShowEncoderMessage(QWidget* parent, TEncoderMessage kind, const QString& text);
