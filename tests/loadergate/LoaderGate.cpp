// An audit module of the dynamic loader (LD_AUDIT) that stops the load of
// the engine's library inside the loader: the loader calls la_objopen once
// it has mapped an object, holding its locks, before it maps the object's
// dependencies and relocates them. VEKO_TEST_LOADER_GATE names a folder with
// two FIFOs: a byte is written to "entered" once inside, and the load goes
// on once a byte can be read from "release".
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <unistd.h>

namespace {

void waitAtTheGate(const char *folder)
{
    const std::string entered = std::string(folder) + "/entered";
    const std::string release = std::string(folder) + "/release";
    char byte = 1;
    const int in = open(entered.c_str(), O_WRONLY);
    if (in < 0)
        return;
    const bool told = write(in, &byte, 1) == 1;
    close(in);
    if (!told)
        return;
    const int out = open(release.c_str(), O_RDONLY);
    if (out < 0)
        return;
    while (read(out, &byte, 1) < 0) { }
    close(out);
}

} // namespace

extern "C" unsigned int la_version(unsigned int version)
{
    return version < LAV_CURRENT ? version : LAV_CURRENT;
}

extern "C" unsigned int la_objopen(struct link_map *map, Lmid_t, uintptr_t *)
{
    static bool held = false;
    const char *folder = getenv("VEKO_TEST_LOADER_GATE");
    if (!held && folder && map->l_name && std::strstr(map->l_name, "/libmpv.so")) {
        held = true;
        waitAtTheGate(folder);
    }
    return 0; // no symbol bindings to see
}
