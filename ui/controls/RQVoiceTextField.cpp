#include "ui/controls/RQVoiceTextField.h"
