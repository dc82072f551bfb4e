// The floor for starting and ending a C++ program on this machine.
int main() {}
