@ loops.S: short loops whose ARM920T cycles are worked out by hand, to check the timing model of
@ arm920t_cycles.c. Freestanding (no C library, raw system calls), ARMv4T, ARM state, so it
@ runs on any ARM core qemu-arm offers.
@
@ One routine (measure) runs each loop three times, the same code each time: once to warm the
@ caches, then with a short and a long count of iterations between marks (getpid with 0x1c0c0
@ and a label). The difference of the two marked stretches is the difference of the counts
@ (check-loops lists it), free of the marks' own cost and of the loop's entry and exit. Labels:
@ loop K's short run is marked 10K / 10K+1, its long run 10K+2 / 10K+3 (the warming run
@ 10K+4 / 10K+5). Before each run a delay loop lets the write buffer drain.
@
@ Where the data lines fall matters: the data cache has 8 segments (address bits [7:5]) of 64
@ ways and replaces pseudo-randomly, so a loop that brings in more lines than a segment has
@ empty ways would evict the harness's own lines (its stack, its constants) at random and add
@ their misses to one run. The harness's lines and `words` sit in segments 0 to 2; loops 3 and
@ 6 read every other line (segments 0, 2, 4, 6), 110 lines each, under 64 a segment with the
@ harness's; loop 7 has segment 7 to itself and loop 8 segment 5.
@
@ Hand counts per iteration (fill cost F, one-word write cost W; check-loops runs F = 16, 24,
@ 40 with W = F - 14, and F = 24 with W = 4):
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
@     mul r1, r3, r10        5   1 + 4: r10 was set in another block, so the full-length bound
@     stmia r0, {r3,r4,r8,r9} 4
@     ldmia r0, {r3, r4}     3   2 + 1 interlock: the next instruction reads r4, the last loaded
@     add r1, r1, r4         1
@     subs r2, r2, #1        1
@     bne 1b                 3
@                           21 cycles
@  loop 3, read misses (3 instructions, each load a new line of an untouched buffer):
@     ldr r3, [r0], #64      1 + F   the line fill
@     subs r2, r2, #1        1
@     bne 1b                 3
@                            5 + F cycles: 21, 29, 45 at F = 16, 24, 40
@  loop 4, write misses (3 instructions, each store to a line not in the cache: the write buffer):
@     str r3, [r0], #32      1
@     subs r2, r2, #1        1
@     bne 1b                 3
@  5 cycles of work; each store is one write-buffer entry of one word, written in W cycles.
@  Once the buffer is full the loop runs at the bus's pace: max(5, W) = 5, 10, 26 (and 5 at W = 4).
@  loop 5, the STM after an LDM, and multiplies whose operand a move set in the same block
@  (10 instructions, all hits on `words`):
@     ldmia r0, {r3, r4}     2   no interlock: the STM reads r4 only as it stores it
@     stmia r0, {r3, r4}     2
@     mov r10, #0x300        1
@     mul r1, r3, r10        3   1 + 2: bits 31:16 of the multiplier are zero
@     mvn r9, #0             1
@     mla r1, r3, r9, r1     3   2 + 1: -1, all ones above bit 7
@     ldr r8, [r0]           2   1 + 1 interlock: the next instruction reads r8
@     mul r1, r3, r8         5   1 + 4: a loaded multiplier is not known, the bound
@     subs r2, r2, #1        1
@     bne 1b                 3
@                           23 cycles
@  loop 6, an STM's words timed from its own cycles (4 instructions): six words to a line that
@  is never read (one write-buffer entry, words 0 to 5 at the STM's cycles 0 to 5), then a read
@  miss, whose fill waits for the buffer to drain:
@     stmia r1, {r3,r4,r7,r8,r9,r10}  6   the entry is written from cycle 0 to W + 10
@     ldr r3, [r0], #64      1 + (W + 10 - 6) + F   issued at cycle 6
@     subs r2, r2, #1        1
@     bne 1b                 3
@                            W + F + 15 cycles: 33, 49, 81 (43 at F = 24, W = 4)
@  loop 7, castouts of half a line (4 instructions): each load brings a new line into segment 7,
@  whose 64 ways hold only this loop's lines, each with its first half dirty from the store
@  after its load; so whichever way the fill replaces, it casts out four words:
@     ldr r3, [r0]           2 + (W + 6) + F   1 + 1 interlock; the castout (W + 2 * 3) goes
@                                              to the bus first, the fill waits for it
@     str r3, [r0], #256     1   a hit: the new line's first half dirty
@     subs r2, r2, #1        1
@     bne 1b                 3
@                            W + F + 13 cycles: 31, 47, 79 (41 at F = 24, W = 4)
@  loop 8, pseudo-random replacement (5 instructions): a ring of 65 lines in segment 5, one
@  more than its ways, read in turn:
@     ldr r3, [r0], #256     1 (+ F on a miss)
@     cmp r0, r1             1
@     movhs r0, r4           1   back to the ring's start
@     subs r2, r2, #1        1
@     bne 1b                 3
@  7 cycles and a fill for each miss. Round-robin replacement would evict the line read 64
@  reads ago, the next one due: every read would miss. With random replacement exactly one ring
@  line is out at a time; the read that misses on it evicts one of the other 64 at random, due
@  again after 1 to 64 reads (32.5 on average): one miss in 32.5 reads in the long run, whose
@  exact count depends on the generator's draws. check-loops requires the same number of
@  misses at every timing, each costing exactly F, and a rate within a quarter of 1/32.5.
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

        .macro RUNS k, loop, buffer, short, long
        ldr r12, =\loop
        ldr r11, =\buffer
        ldr r5, =\short
        mov r6, #(10 * \k + 4)
        bl measure
        ldr r5, =\short
        mov r6, #(10 * \k)
        bl measure
        ldr r5, =\long
        mov r6, #(10 * \k + 2)
        bl measure
        .endm

_start:
        ldr sp, =stack_top
        RUNS 1, loop1, words, 100, 1100
        RUNS 2, loop2, words, 100, 1100
        RUNS 3, loop3, cold_reads, 20, 70
        RUNS 4, loop4, cold_writes, 100, 200
        RUNS 5, loop5, words, 100, 1100
        RUNS 6, loop6, cold_reads_2, 20, 70
        RUNS 7, loop7, dirty_lines, 100, 150
        RUNS 8, loop8, ring, 100, 3100
        mov r0, #0
        mov r7, #1              @ exit
        swi #0

@ Runs the loop at r12 with r2 = r5 iterations and r0 = r11 between marks r6 and r6 + 1;
@ keeps the loop's r0 in r11 (where the next run of a buffer loop goes on). The loops may
@ change r0 to r4, r7 to r10 and r1.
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
1:      ldr r3, [r0], #64
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop4:
1:      str r3, [r0], #32
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop5:
1:      ldmia r0, {r3, r4}
        stmia r0, {r3, r4}
        mov r10, #0x300
        mul r1, r3, r10
        mvn r9, #0
        mla r1, r3, r9, r1
        ldr r8, [r0]
        mul r1, r3, r8
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop6:
        ldr r1, =never_read
1:      stmia r1, {r3, r4, r7, r8, r9, r10}
        ldr r3, [r0], #64
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop7:
1:      ldr r3, [r0]
        str r3, [r0], #256
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 32
loop8:
        ldr r4, =ring
        add r1, r4, #(65 * 256)
1:      ldr r3, [r0], #256
        cmp r0, r1
        movhs r0, r4
        subs r2, r2, #1
        bne 1b
        bx lr

        .balign 256             @ the constants from segment 0 on
        .ltorg

        .data
        .balign 256
words:  .word 1, 2, 3, 4, 5, 6, 7, 8

        .bss
        .balign 256
stack:  .space 32               @ the one word measure pushes falls in segment 0
stack_top:
        .balign 256
cold_reads:   .space 110 * 64
        .balign 256
cold_reads_2: .space 110 * 64
        .balign 256
cold_writes:  .space 400 * 32
        .balign 256
never_read:   .space 32
        .balign 256
        .space 7 * 32           @ segment 7
dirty_lines:  .space 350 * 256
        .balign 256
        .space 5 * 32           @ segment 5
ring:         .space 65 * 256
