#include "sim/SmbusAccelerator.h"

#include "sim/SlotAccess.h"

#include <algorithm>

namespace Sim {

namespace {
constexpr unsigned deviceAddressBits = SmbusAccelerator::bitsPerByte;
constexpr unsigned offsetBits = SmbusAccelerator::bitsPerByte;
constexpr std::uint64_t maxDevice = 0x7f;
constexpr std::uint64_t maxOffset = 0xff;

std::uint32_t dataLen( Hardware::UbokOp const & op ) {
   return op.kind == Hardware::UbokOp::Kind::write ? static_cast< std::uint32_t >( op.data.size() )
                                                   : op.len;
}

// The bytes of one transaction of the operation.
std::uint32_t transactionLen( Hardware::UbokOp const & op ) {
   std::uint32_t const len = dataLen( op );
   return op.accessSize ? std::min( op.accessSize, len ) : len;
}
} // namespace

double SmbusAccelerator::bitsPerSecond( Hardware::SmbusSpeed s ) {
   switch ( s ) {
   case Hardware::SmbusSpeed::speed100kHz: return 100e3;
   case Hardware::SmbusSpeed::speed400kHz: return 400e3;
   case Hardware::SmbusSpeed::speed1MHz: return 1e6;
   }
   return 100e3;
}

unsigned SmbusAccelerator::opBits( Hardware::UbokOp const & op ) {
   unsigned perTransaction = startBits + deviceAddressBits + offsetBits * op.addrSize + stopBits;
   if ( op.kind == Hardware::UbokOp::Kind::read ) perTransaction += startBits + deviceAddressBits;
   return op.accesses() * perTransaction + bitsPerByte * dataLen( op );
}

Vyr::Seconds SmbusAccelerator::busTime( Hardware::UbokRequest const & r, Hardware::SmbusSpeed s ) {
   Vyr::Seconds t = 0;
   for ( auto const & op : r.ops() ) {
      t += opBits( op ) / bitsPerSecond( s );
      if ( op.kind == Hardware::UbokOp::Kind::write ) t += r.writeDelay();
   }
   return t;
}

SmbusAccelerator::SmbusAccelerator( std::string name )
      : name_( std::move( name ) ),
        timer_( Vyr::activityManager().clock, this, &SmbusAccelerator::onTimer ) {}

SmbusAccelerator::~SmbusAccelerator() { timer_.timeMinIs( Vyr::never ); }

Vyr::Seconds SmbusAccelerator::now() const { return Vyr::System::currentTime(); }

void SmbusAccelerator::submit( SlotAccess * slot, Vyr::Ptr< Hardware::UbokRequest > const & r ) {
   if ( !r ) return;
   queue_.push_back( Job{ slot, r } );
   if ( !serving_ ) startNext();
}

void SmbusAccelerator::startNext() {
   if ( serving_ || queue_.empty() ) return;
   serving_ = true;
   opIndex_ = 0;
   Job & job = queue_.front();
   job.start = now();
   job.speed = job.slot->requestedSpeed();
   job.moduleGeneration = job.slot->moduleGeneration();
   ++transactions_;
   bool slotFault = job.slot->transactionStarts();
   bool busFault = stopped_;
   if ( !busFault && failNext_ ) {
      --failNext_;
      busFault = true;
   }
   job.forcedFault = slotFault || busFault;
   auto const & ops = job.request->ops();
   // Even an empty request completes through the loop.
   Vyr::Seconds first = ops.empty() ? 0.0 : opBits( ops[ 0 ] ) / bitsPerSecond( job.speed );
   timer_.timeMinIs( job.start + first );
}

bool SmbusAccelerator::perform( Job & job, Hardware::UbokOp & op ) {
   std::uint64_t const device = op.addr >> 32;
   std::uint64_t const offset = op.addr & 0xffffffffu;
   bool const isWrite = op.kind == Hardware::UbokOp::Kind::write;
   LogEntry e{ now(), job.slot->name(), static_cast< std::uint8_t >( device & 0xff ),
               static_cast< std::uint32_t >( offset ), isWrite, {}, dataLen( op ), false,
               transactionLen( op ) };
   Module * m = job.slot->module().ptr();
   unsigned const addrSize = op.addrSize ? op.addrSize : 1;
   std::uint64_t const maxWide = addrSize >= 4 ? 0xffffffffu : ( std::uint64_t( 1 ) << ( 8 * addrSize ) ) - 1;
   // A module that stops answering mid-transaction nacks what is left of it.
   bool ok = !job.forcedFault && job.slot->answering() && m &&
             job.slot->moduleGeneration() == job.moduleGeneration &&
             device <= maxDevice && offset <= ( addrSize == 1 ? maxOffset : maxWide );
   if ( ok && addrSize != 1 ) {
      auto const dev = static_cast< std::uint8_t >( device );
      auto const reg = static_cast< std::uint32_t >( offset );
      if ( isWrite ) {
         ok = m->writeWide( dev, reg, addrSize, op.data.data(), op.data.size() );
      } else {
         op.data.assign( op.len, 0 );
         ok = m->readWide( dev, reg, addrSize, op.data.data(), op.data.size() );
         if ( !ok ) op.data.clear();
      }
   } else if ( ok ) {
      auto const dev = static_cast< std::uint8_t >( device );
      auto const off = static_cast< std::uint8_t >( offset );
      if ( isWrite ) {
         ok = m->write( dev, off, op.data.data(), op.data.size() );
      } else {
         op.data.assign( op.len, 0 );
         ok = m->read( dev, off, op.data.data(), op.data.size() );
         if ( !ok ) op.data.clear();
      }
   } else if ( !isWrite ) {
      op.data.clear();
   }
   if ( ok ) bytes_ += dataLen( op );
   e.ok = ok;
   e.data = op.data;
   record( std::move( e ) );
   return ok;
}

void SmbusAccelerator::onTimer() {
   if ( !serving_ || queue_.empty() ) return;
   // A completion may drop the last reference to us (its owner destroys the
   // slot): stay alive until the handler is done.
   Vyr::Ptr< SmbusAccelerator > self;
   if ( references() > 0 ) self = Vyr::Ptr< SmbusAccelerator >( this );
   Job & job = queue_.front();
   auto & ops = job.request->opsMutable();
   if ( opIndex_ >= ops.size() ) {
      finish( true, 0 );
      return;
   }
   Hardware::UbokOp & op = ops[ opIndex_ ];
   if ( !perform( job, op ) ) {
      finish( false, opIndex_ );
      return;
   }
   Vyr::Seconds gap = op.kind == Hardware::UbokOp::Kind::write ? job.request->writeDelay() : 0.0;
   ++opIndex_;
   if ( opIndex_ < ops.size() ) {
      timer_.timeMinIs( now() + gap + opBits( ops[ opIndex_ ] ) / bitsPerSecond( job.speed ) );
   } else if ( gap > 0 ) {
      timer_.timeMinIs( now() + gap );
   } else {
      finish( true, 0 );
   }
}

void SmbusAccelerator::finish( bool ok, std::size_t failedOp ) {
   Job job = std::move( queue_.front() );
   queue_.pop_front();
   serving_ = false;
   busyTime_ += now() - job.start;
   if ( !ok ) ++failures_;
   // The owner may submit again, withdraw, or go away from inside complete().
   job.request->complete( ok, failedOp );
   startNext();
}

void SmbusAccelerator::dropCurrent() {
   timer_.timeMinIs( Vyr::never );
   busyTime_ += now() - queue_.front().start;
   queue_.pop_front();
   serving_ = false;
}

void SmbusAccelerator::withdraw( Hardware::UbokRequest const * r ) {
   for ( std::size_t i = 0; i < queue_.size(); ++i ) {
      if ( queue_[ i ].request.ptr() != r ) continue;
      if ( i == 0 && serving_ ) {
         dropCurrent();
         startNext();
      } else {
         queue_.erase( queue_.begin() + static_cast< std::ptrdiff_t >( i ) );
      }
      return;
   }
}

void SmbusAccelerator::withdrawAll( SlotAccess const * slot ) {
   bool dropped = false;
   if ( serving_ && queue_.front().slot == slot ) {
      dropCurrent();
      dropped = true;
   }
   queue_.erase( std::remove_if( queue_.begin() + ( serving_ ? 1 : 0 ), queue_.end(),
                                 [ slot ]( Job const & j ) { return j.slot == slot; } ),
                 queue_.end() );
   if ( dropped ) startNext();
}

std::string SmbusAccelerator::logLine( LogEntry const & e ) {
   // Lower bytes 122-125 of a module's two-wire memory take its password
   // (the CDB password of CMIS, the host password of SFF-8636): a write
   // there is logged masked.
   constexpr std::uint32_t passwordFirst = 122, passwordLast = 125;
   std::string data;
   for ( std::size_t i = 0; i < e.data.size(); ++i ) {
      if ( !data.empty() ) data += ' ';
      std::uint32_t const at = e.offset + static_cast< std::uint32_t >( i );
      bool const secret = e.write && e.device == 0x50 && at >= passwordFirst && at <= passwordLast;
      data += secret ? std::string( "**" ) : fmt::format( "{:02x}", e.data[ i ] );
   }
   // How the operation went over the bus: access=len is one block
   // transaction, access=1 a transaction per byte.
   return fmt::format( "{:.6f} {} dev=0x{:02x} off=0x{:02x} {} len={} access={} [{}] {}", e.time,
                       Vyr::printable( e.slot ), e.device, e.offset, e.write ? "write" : "read",
                       e.len, e.accessSize, data, e.ok ? "ack" : "nack" );
}

void SmbusAccelerator::record( LogEntry e ) {
   if ( logFile_ ) {
      std::string line = logLine( e );
      std::fprintf( logFile_, "%s\n", line.c_str() );
   }
   if ( logLimit_ == 0 ) return;
   log_.push_back( std::move( e ) );
   while ( log_.size() > logLimit_ ) log_.pop_front();
}

} // namespace Sim
