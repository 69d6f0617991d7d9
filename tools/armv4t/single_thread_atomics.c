/* The core has no atomic instructions, so GCC calls these for std::atomic and shared_ptr's
 * counts. The ARMv4T programs have one thread and no interrupt handlers of their own (the
 * handheld's only signal handler sets a flag): a plain read-modify-write is atomic for them. */
unsigned int __atomic_fetch_add_4(volatile void* p, unsigned int v, int order)
{
    (void)order;
    volatile unsigned int* word = (volatile unsigned int*)p;
    const unsigned int old = *word;
    *word = old + v;
    return old;
}

unsigned int __atomic_fetch_sub_4(volatile void* p, unsigned int v, int order)
{
    (void)order;
    volatile unsigned int* word = (volatile unsigned int*)p;
    const unsigned int old = *word;
    *word = old - v;
    return old;
}
