// The shared library of the scenario products.
extern "C" __declspec(dllexport) int scenario_shared_answer(void)
{
    return 42;
}
