// The program each layer is linked into on its own, whole, with only the
// layers it names: it is never run; that it links is the check.
int main() { return 0; }
