#include "HugePages.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace tessaly {

void HugePages::advise(const void *buffer, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr hugePage = quintptr(2) << 20;
    if (bytes < 4 * hugePage)
        return;
    // Only the whole huge pages inside the buffer; its ends stay as they are.
    const quintptr begin = (quintptr(buffer) + hugePage - 1) & ~(hugePage - 1);
    const quintptr end = (quintptr(buffer) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
    Q_UNUSED(bytes);
#endif
}

} // namespace tessaly
