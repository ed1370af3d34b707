# Installs the public headers (sampling.h and the parts it includes;
# sampling_mpi.h with the MPI component), the library, the
# self-test and a CMake package (find_package(sampling CONFIG) ->
# sampling::sampling) plus sampling.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SAMPLING_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/sampling)

install(TARGETS sampling EXPORT samplingTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The public headers are the ones at sampling/'s top (.ci/check_layers holds
# every internal header to a folder of its own).
file(GLOB SAMPLING_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sampling/*.h)
list(REMOVE_ITEM SAMPLING_PUBLIC_HEADERS ${PROJECT_SOURCE_DIR}/sampling/sampling_mpi.h)
install(FILES ${SAMPLING_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sampling)
# The MPI component, when it was built: sampling::mpi and its header.
set(SAMPLING_WITH_MPI OFF)
if(TARGET sampling_mpi)
  set(SAMPLING_WITH_MPI ON)
  install(TARGETS sampling_mpi EXPORT samplingMpiTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/sampling/sampling_mpi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sampling)
endif()
if(TARGET selfcheck)
  install(TARGETS selfcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT samplingTargets NAMESPACE sampling:: DESTINATION ${SAMPLING_CMAKE_DIR})
# The build tree is usable as a package too (sampling_DIR=<build>).
export(EXPORT samplingTargets NAMESPACE sampling:: FILE ${PROJECT_BINARY_DIR}/samplingTargets.cmake)
# The MPI component in a file of its own, loaded only when it is asked for,
# so that users of the core library never need MPI.
if(SAMPLING_WITH_MPI)
  install(EXPORT samplingMpiTargets NAMESPACE sampling:: DESTINATION ${SAMPLING_CMAKE_DIR})
  export(EXPORT samplingMpiTargets NAMESPACE sampling:: FILE ${PROJECT_BINARY_DIR}/samplingMpiTargets.cmake)
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/samplingConfig.cmake.in
  ${PROJECT_BINARY_DIR}/samplingConfig.cmake INSTALL_DESTINATION ${SAMPLING_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/samplingConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/samplingConfig.cmake ${PROJECT_BINARY_DIR}/samplingConfigVersion.cmake
  DESTINATION ${SAMPLING_CMAKE_DIR})

# The library is C++ inside: a C program linking it needs the C++ runtime
# (SAMPLING_CXX_RUNTIME, found in sampling/CMakeLists.txt, which links it for
# CMake's C consumers), threads and the math library.
if(BUILD_SHARED_LIBS)
  set(SAMPLING_PC_LIBS "")
else()
  set(_sampling_pc_libs ${SAMPLING_CXX_RUNTIME} m)
  list(REMOVE_DUPLICATES _sampling_pc_libs)
  set(SAMPLING_PC_LIBS "")
  foreach(_lib IN LISTS _sampling_pc_libs)
    if(IS_ABSOLUTE "${_lib}")  # a library the compiler named by its path
      string(APPEND SAMPLING_PC_LIBS "${_lib} ")
    else()
      string(APPEND SAMPLING_PC_LIBS "-l${_lib} ")
    endif()
  endforeach()
  string(APPEND SAMPLING_PC_LIBS "-pthread")
endif()
# From <prefix>/<libdir>/pkgconfig back up to <prefix>.
file(RELATIVE_PATH SAMPLING_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/sampling.pc.in ${PROJECT_BINARY_DIR}/sampling.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sampling.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
