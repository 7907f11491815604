#pragma once
// Mini-XML leaks the element it made for a top-level tag whose attributes it cannot read (an input cut
// short after "<a b='", or a control character inside an attribute): the load fails and returns nothing,
// so nobody can free the node. The leak checker cannot tell that node from a tree its caller forgot to
// delete (the library has no frame pointers, so its stacks end inside it), so a test that feeds such input
// on purpose hides what is allocated while this object lives, and nothing else.
#include "Core/CrossPlat/Memory/AsanPoison.h"

#if defined(QZ_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

class MiniXmlLeaksOnMalformedInput {
public:
    MiniXmlLeaksOnMalformedInput() {
#if defined(QZ_ADDRESS_SANITIZER)
        __lsan_disable();
#endif
    }
    ~MiniXmlLeaksOnMalformedInput() {
#if defined(QZ_ADDRESS_SANITIZER)
        __lsan_enable();
#endif
    }
    MiniXmlLeaksOnMalformedInput(const MiniXmlLeaksOnMalformedInput&) = delete;
    MiniXmlLeaksOnMalformedInput& operator=(const MiniXmlLeaksOnMalformedInput&) = delete;
};
