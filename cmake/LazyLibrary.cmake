# Shared libraries loaded on first use. Linking a library makes the dynamic loader open it and
# its dependencies at every start; mail's GMime and libcurl, libgcab and unixODBC bring about
# forty of them, most of the start-up time of a program that may never send a mail. In their
# place the program links a stub per library: one small function per exported function that
# jumps through a table, whose entries first point at a resolver that opens the library
# (cmake/lazy_library_resolve.c). The code calls the library's functions as before; only the
# link changes. Functions only: a library whose variables the code uses must stay linked. The
# one kind of data a C++ library's users take is the type information of a class they derive
# from or that a checker looks up (the undefined-behaviour sanitizer takes it for every
# polymorphic class it checks): for a class without bases, or with one base so copied, the stub
# carries its own copy, which the runtime holds equal to the library's by its name.

enable_language(ASM)

# zentra_lazy_link(TARGET PUBLIC|PRIVATE|INTERFACE LIBRARY...)
# Links TARGET with a stub for each LIBRARY (the full path of a shared library) in its place.
# GLib and zlib stay linked: Qt loads them at every start anyway.
function(zentra_lazy_link target scope)
  foreach(library IN LISTS ARGN)
    if(library MATCHES "/lib(glib-2\\.0|z)\\.so")
      target_link_libraries(${target} ${scope} ${library})
      continue()
    endif()
    zentra_lazy_stub(stub ${library})
    target_link_libraries(${target} ${scope} ${stub})
  endforeach()
endfunction()

# zentra_lazy_stub(OUT_TARGET LIBRARY): the stub target of LIBRARY, made on first request.
function(zentra_lazy_stub out library)
  get_filename_component(real ${library} REALPATH)
  get_filename_component(base ${library} NAME_WE)
  string(MAKE_C_IDENTIFIER ${base} id)
  set(name zentra_lazy_${id})
  set(${out} ${name} PARENT_SCOPE)
  if(TARGET ${name})
    return()
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${real} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" soname_line "${headers}")
  set(soname ${CMAKE_MATCH_1})
  if(failed OR NOT soname)
    message(FATAL_ERROR "${library}: no SONAME, cannot be loaded on first use")
  endif()
  execute_process(COMMAND ${CMAKE_NM} -D --defined-only ${real} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${library}: its symbols could not be listed")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [TWi] [A-Za-z_][A-Za-z0-9_]*" entries "${symbols}")
  set(functions "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[0-9a-f]+ [TWi] " "" function ${entry})
    if(NOT function MATCHES "^_(init|fini)$")
      list(APPEND functions ${function})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES functions)

  # The type information of classes without bases, at the addresses the library fills with
  # __class_type_info's table, and of classes with one base (__si_class_type_info's table, the
  # base's type information eight bytes after the name) whose base is copied too.
  execute_process(COMMAND ${CMAKE_OBJDUMP} -R ${real} OUTPUT_VARIABLE relocations)
  string(REGEX MATCHALL "[0-9a-f]+ R_X86_64_64 +_ZTVN10__cxxabiv117__class_type_infoE[^\n]*\\+0x0*10\n"
         roots "${relocations}")
  string(REGEX MATCHALL "[0-9a-f]+ R_X86_64_64 +_ZTVN10__cxxabiv120__si_class_type_infoE[^\n]*\\+0x0*10\n"
         singles "${relocations}")
  # Classes of the library's own namespaces only: the standard library's are its own to give.
  string(REGEX MATCHALL "[0-9a-f]+ D _ZTIN[0-9][A-Za-z0-9_]*" typeinfos "${symbols}")
  set(classes "")
  set(derived "")
  foreach(typeinfo IN LISTS typeinfos)
    string(REGEX REPLACE " D .*" "" address ${typeinfo})
    string(REGEX REPLACE "^[0-9a-f]+ D _ZTI" "" class ${typeinfo})
    if(roots MATCHES "${address} R_X86_64_64")
      list(APPEND classes ${class})
    elseif(singles MATCHES "${address} R_X86_64_64")
      math(EXPR base_address "0x${address} + 16" OUTPUT_FORMAT HEXADECIMAL)
      string(REGEX REPLACE "^0x" "" base_address ${base_address})
      if(relocations MATCHES "(^|\n)0*${base_address} R_X86_64_64 +_ZTI([A-Za-z0-9_]+)@")
        list(APPEND derived "${class}:${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()
  set(singles "")
  set(found TRUE)
  while(found)
    set(found FALSE)
    foreach(pair IN LISTS derived)
      string(REPLACE ":" ";" pair ${pair})
      list(GET pair 0 class)
      list(GET pair 1 base)
      if(NOT class IN_LIST classes AND NOT class IN_LIST singles AND (base IN_LIST classes OR base IN_LIST singles))
        list(APPEND singles ${class})
        set(bases_${class} ${base})
        set(found TRUE)
      endif()
    endforeach()
  endwhile()

  set(stubs "")
  set(firsts "")
  set(table "")
  set(names "")
  set(strings "")
  set(index 0)
  foreach(function IN LISTS functions)
    math(EXPR offset "${index} * 8")
    string(APPEND stubs "\t.p2align 1\n\t.globl ${function}\n\t.type ${function}, @function\n${function}:\n\tjmp *.Ltable+${offset}(%rip)\n\t.size ${function}, .-${function}\n")
    string(APPEND firsts ".Lfirst${index}:\n\tpushq $${index}\n\tjmp .Lresolve\n")
    string(APPEND table "\t.quad .Lfirst${index}\n")
    string(APPEND names "\t.quad .Lname${index}\n")
    string(APPEND strings ".Lname${index}:\n\t.asciz \"${function}\"\n")
    math(EXPR index "${index} + 1")
  endforeach()

  # Each stub lies at an even address: a pointer to a C++ member function marks a virtual one
  # by its lowest bit, so a stub at an odd address would be called as a virtual function.
  # The resolver is called with every argument register saved, then the first call goes on
  # to the function found as if it had been called directly.
  set(resolve [=[
.Lresolve:
	pushq %rbp
	movq %rsp, %rbp
	subq $184, %rsp
	movq %rdi, 0(%rsp)
	movq %rsi, 8(%rsp)
	movq %rdx, 16(%rsp)
	movq %rcx, 24(%rsp)
	movq %r8, 32(%rsp)
	movq %r9, 40(%rsp)
	movq %rax, 48(%rsp)
	movdqu %xmm0, 56(%rsp)
	movdqu %xmm1, 72(%rsp)
	movdqu %xmm2, 88(%rsp)
	movdqu %xmm3, 104(%rsp)
	movdqu %xmm4, 120(%rsp)
	movdqu %xmm5, 136(%rsp)
	movdqu %xmm6, 152(%rsp)
	movdqu %xmm7, 168(%rsp)
	leaq .Llibrary(%rip), %rdi
	movq 8(%rbp), %rsi
	call zentra_lazy_resolve@PLT
	movq %rax, %r11
	movq 0(%rsp), %rdi
	movq 8(%rsp), %rsi
	movq 16(%rsp), %rdx
	movq 24(%rsp), %rcx
	movq 32(%rsp), %r8
	movq 40(%rsp), %r9
	movq 48(%rsp), %rax
	movdqu 56(%rsp), %xmm0
	movdqu 72(%rsp), %xmm1
	movdqu 88(%rsp), %xmm2
	movdqu 104(%rsp), %xmm3
	movdqu 120(%rsp), %xmm4
	movdqu 136(%rsp), %xmm5
	movdqu 152(%rsp), %xmm6
	movdqu 168(%rsp), %xmm7
	movq %rbp, %rsp
	popq %rbp
	addq $8, %rsp
	jmp *%r11
]=])
  set(typeinfo "")
  foreach(class IN LISTS classes)
    string(APPEND typeinfo "\t.section .data.rel.ro,\"aw\"\n\t.p2align 3\n\t.globl _ZTI${class}\n\t.type _ZTI${class}, @object\n\t.size _ZTI${class}, 16\n_ZTI${class}:\n\t.quad _ZTVN10__cxxabiv117__class_type_infoE+16\n\t.quad .Lclass_${class}\n\t.section .rodata\n.Lclass_${class}:\n\t.asciz \"${class}\"\n")
  endforeach()
  foreach(class IN LISTS singles)
    string(APPEND typeinfo "\t.section .data.rel.ro,\"aw\"\n\t.p2align 3\n\t.globl _ZTI${class}\n\t.type _ZTI${class}, @object\n\t.size _ZTI${class}, 24\n_ZTI${class}:\n\t.quad _ZTVN10__cxxabiv120__si_class_type_infoE+16\n\t.quad .Lclass_${class}\n\t.quad _ZTI${bases_${class}}\n\t.section .rodata\n.Lclass_${class}:\n\t.asciz \"${class}\"\n")
  endforeach()
  set(source "/* Generated from ${real} by cmake/LazyLibrary.cmake. */\n\t.text\n${stubs}${firsts}${resolve}")
  string(APPEND source "\t.data\n\t.p2align 3\n.Ltable:\n${table}.Llibrary:\n\t.quad .Lsoname\n\t.quad 0\n\t.quad .Ltable\n\t.quad .Lnames\n")
  string(APPEND source "\t.section .data.rel.ro,\"aw\"\n\t.p2align 3\n.Lnames:\n${names}")
  string(APPEND source "\t.section .rodata\n.Lsoname:\n\t.asciz \"${soname}\"\n${strings}")
  string(APPEND source "${typeinfo}")
  string(APPEND source "\t.section .note.GNU-stack,\"\",@progbits\n")
  set(file ${CMAKE_BINARY_DIR}/lazy/${name}.S)
  file(CONFIGURE OUTPUT ${file} CONTENT "${source}" @ONLY)
  if(NOT TARGET zentra_lazy_resolve)
    add_library(zentra_lazy_resolve STATIC ${PROJECT_SOURCE_DIR}/cmake/lazy_library_resolve.c)
    target_link_libraries(zentra_lazy_resolve PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)
  endif()
  add_library(${name} STATIC ${file})
  target_link_libraries(${name} PUBLIC zentra_lazy_resolve)
endfunction()
