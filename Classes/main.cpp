// The application shell is not built yet: the program starts and ends cleanly.
int main()
{
    return 0;
}
