#pragma once

// The home sound server's place in the registry. It holds nothing the rest of the
// application reads; the chat service sends the sound requests itself.

#include "core/observable.h"

namespace vovedi {

class PiService : public Observable {
    Q_OBJECT
public:
    using Observable::Observable;
};

} // namespace vovedi
