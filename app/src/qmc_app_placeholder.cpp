// Keeps the app library buildable until its first sources land.
namespace qmc {
int appLibraryVersion() { return 1; }
}
