/*
 * Creates the shared instance on first use and never deletes it, so references stay valid until
 * exit.
 */
#include "StorageFolderEvents.h"

namespace tessaly {

StorageFolderEvents &StorageFolderEvents::shared()
{
    static StorageFolderEvents *events = new StorageFolderEvents;
    return *events;
}

} // namespace tessaly

#include "moc_StorageFolderEvents.cpp"
