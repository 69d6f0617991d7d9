@ loops.S: short loops whose ARM920T cycles are worked out by hand, to check the timing model of
@ arm920t_cycles.c. Freestanding (no C library, raw system calls), ARMv4T, ARM state, so it
@ runs on any ARM core qemu-arm offers.
@
@ One routine (measure) runs each loop three times, the same code each time: once to warm the
@ instruction cache, then with 100 and with 1100 iterations (200 for loops 3 and 4) between
@ marks (getpid with 0x1c0c0 and a label). The difference of the two marked stretches is 1000
@ (100) iterations, free of the marks' own cost and of the loop's entry and exit. Loops 3 and 4
@ stay at 400 lines in all, 50 a segment: fewer than the 64 ways, so they never evict the
@ harness's own lines (its stack, its constants), which would add their misses to one run. Labels: loop K's 100-iteration run is marked
@ 10K / 10K+1, its 1100-iteration run 10K+2 / 10K+3 (the warming run 10K+4 / 10K+5). Before
@ each run a delay loop lets the write buffer drain.
@
@ Hand counts per iteration (fill cost F; see check-loops for the figures it expects):
@  loop 1, ALU, interlocks, branches (12 instructions, all cache hits):
@     cmp r2, #0             1
@     beq 9f                 1   not taken (ends a block)
@     ldr r3, [r0]           2   1 + 1 interlock: the next instruction reads r3
@     add r4, r4, r3         1
@     ldrb r10, [r0, #4]     3   1 + 2 interlock: a byte, read by the next instruction
@     add r4, r4, r10        1
@     ldrh r3, [r0, #8]      2   1 + 1 interlock: a halfword, read by the instruction after next
@     mov r8, r8, lsl r1     2   shift by a register
@     add r4, r4, r3         1
@     ldreq r9, [r0, #12]    1   condition fails: no access
@     subs r2, r2, #1        1
@     bne 1b                 3   taken
@                           19 cycles
@  loop 2, load/store multiple, multiply (7 instructions, all hits: the stores go to the line
@  the loads just brought in):
@     ldmia r0, {r3,r4,r8,r9} 4  no interlock: the next instruction does not read r9
@     mul r1, r3, r10        5   1 + 4 (the full-length multiply the model charges)
@     stmia r0, {r3,r4,r8,r9} 4
@     ldmia r0, {r3, r4}     3   2 + 1 interlock: the next instruction reads r4, the last loaded
@     add r1, r1, r4         1
@     subs r2, r2, #1        1
@     bne 1b                 3
@                           21 cycles
@  loop 3, read misses (3 instructions, each load a new line of an untouched buffer):
@     ldr r3, [r0], #32      1 + F   the line fill
@     subs r2, r2, #1        1
@     bne 1b                 3
@                            5 + F cycles: 21, 29, 45 at F = 16, 24, 40
@  loop 4, write misses (3 instructions, each store to a line not in the cache: the write buffer):
@     str r3, [r0], #32      1
@     subs r2, r2, #1        1
@     bne 1b                 3
@  5 cycles of work; each store is one write-buffer entry of one word, written in
@  F - 16 + 2 cycles (2, 10, 26). Once the buffer is full the loop runs at the bus's pace:
@  max(5, F - 14) = 5, 10, 26 cycles at F = 16, 24, 40.
        .syntax unified
        .arch armv4t
        .arm
        .text
        .global _start

        .macro MARK
        ldr r0, =0x1c0c0
        mov r7, #20             @ getpid
        swi #0
        .endm

        .macro RUNS k, loop, buffer, long
        ldr r12, =\loop
        ldr r11, =\buffer
        mov r5, #100
        mov r6, #(10 * \k + 4)
        bl measure
        mov r5, #100
        mov r6, #(10 * \k)
        bl measure
        ldr r5, =\long
        mov r6, #(10 * \k + 2)
        bl measure
        .endm

_start:
        RUNS 1, loop1, words, 1100
        RUNS 2, loop2, words, 1100
        RUNS 3, loop3, cold_reads, 200
        RUNS 4, loop4, cold_writes, 200
        mov r0, #0
        mov r7, #1              @ exit
        swi #0

@ Runs the loop at r12 with r2 = r5 iterations and r0 = r11 between marks r6 and r6 + 1;
@ keeps the loop's r0 in r11 (where the next run of a buffer loop goes on).
        .balign 32
measure:
        stmfd sp!, {lr}
        mov r2, #256            @ let the write buffer drain
1:      subs r2, r2, #1
        bne 1b
        mov r1, r6
        MARK
        mov r2, r5
        mov r0, r11
        mov lr, pc
        mov pc, r12
        mov r11, r0
        add r1, r6, #1
        MARK
        ldmfd sp!, {pc}

        .balign 32
loop1:
        mov r1, #1
        mov r4, #0
        mov r8, #3
1:      cmp r2, #0
        beq 9f
        ldr r3, [r0]
        add r4, r4, r3
        ldrb r10, [r0, #4]
        add r4, r4, r10
        ldrh r3, [r0, #8]
        mov r8, r8, lsl r1
        add r4, r4, r3
        ldreq r9, [r0, #12]
        subs r2, r2, #1
        bne 1b
9:      bx lr
        .balign 32
loop2:
        mov r10, #7
1:      ldmia r0, {r3, r4, r8, r9}
        mul r1, r3, r10
        stmia r0, {r3, r4, r8, r9}
        ldmia r0, {r3, r4}
        add r1, r1, r4
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop3:
1:      ldr r3, [r0], #32
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop4:
1:      str r3, [r0], #32
        subs r2, r2, #1
        bne 1b
        bx lr

        .ltorg

        .data
        .balign 32
words:  .word 1, 2, 3, 4, 5, 6, 7, 8

        .bss
        .balign 32
cold_reads:  .space 400 * 32
cold_writes: .space 400 * 32
